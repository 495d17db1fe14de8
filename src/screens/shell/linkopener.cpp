#include "screens/shell/linkopener.h"

#include <QPointer>
#include <QProcess>

void LinkOpener::open(const QUrl &url) {
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        Q_EMIT failed(url);
        return;
    }
    auto *process = new QProcess(this);
    QPointer<LinkOpener> self(this);
    // The opener hands the address on and ends; a browser it starts is not its child.
    connect(process, &QProcess::finished, this, [self, process, url](int exitCode, QProcess::ExitStatus status) {
        process->deleteLater();
        if (self && (status != QProcess::NormalExit || exitCode != 0)) Q_EMIT self->failed(url);
    });
    connect(process, &QProcess::errorOccurred, this, [self, process, url](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        process->deleteLater();
        if (self) Q_EMIT self->failed(url);
    });
    // What the opener prints is for a terminal, not for the player's output.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(m_program, {url.toString(QUrl::FullyEncoded)});
}
