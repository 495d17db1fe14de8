#pragma once

// Opens an outside address in the desktop's browser and says when that did not happen. The
// desktop's opener is asked as a program, so its answer is known: a missing program, or one
// that found no browser for the address, is a failure the screens can report.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class LinkOpener : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The program handed the address; the tests stand in for the desktop here.
    Q_PROPERTY(QString program MEMBER m_program NOTIFY programChanged)

public:
    using QObject::QObject;

    // Only web addresses leave the player.
    Q_INVOKABLE void open(const QUrl &url);

Q_SIGNALS:
    void programChanged();
    void failed(const QUrl &url);

private:
    QString m_program = QStringLiteral("xdg-open");
};
