/*
 * Launches the demo vault as a child process and reads its standard output until it announces its
 * address, all inside the constructor. Either m_base or m_error is then set; profile() builds on
 * m_base, so it is of use once isRunning() is true.
 */
#include "demovaultprocess.h"

#include <QDeadlineTimer>

DemoVaultProcess::DemoVaultProcess(const QStringList &args, int timeoutMs) {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(AURELIN_DEMO_VAULT),
                    QStringList{QStringLiteral("--port"), QStringLiteral("0")} + args);
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("demo vault did not start: ") + m_process.errorString();
        return;
    }
    // This limit starts once the process is up, so launching and announcing each get timeoutMs.
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray out;
    const QByteArray prefix = "listening on ";
    while (!deadline.hasExpired()) {
        // Lines already buffered are taken first, since waitForReadyRead() waits for new output.
        if (!m_process.canReadLine() &&
            !m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            // A failed wait can mean timeout or exit; exit ends the loop at once.
            if (m_process.state() == QProcess::NotRunning) break;
            continue;
        }
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith(prefix)) {
                m_base = QString::fromUtf8(line.mid(prefix.size()));
                return;
            }
        }
    }
    m_error = m_process.state() == QProcess::NotRunning
                  ? QStringLiteral("demo vault exited before listening")
                  : QStringLiteral("demo vault did not report its address in time");
}

DemoVaultProcess::~DemoVaultProcess() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

VaultProfile DemoVaultProcess::profile() const {
    VaultProfile p = VaultProfile::compiled();
    p.restBase = restBase();
    p.mediaBase = mediaBase();
    p.imageProxyBase = imageProxyBase();
    p.links.site = m_base;
    for (auto it = p.eraCoverURLs.begin(); it != p.eraCoverURLs.end(); ++it) {
        const qsizetype at = it.value().indexOf(QLatin1String("/images/"));
        // m_base ends in a slash, so the path's own is skipped: ".../images/a.jpg" becomes m_base
        // + "images/a.jpg".
        if (at >= 0) it.value() = m_base + it.value().mid(at + 1);
    }
    return p;
}
