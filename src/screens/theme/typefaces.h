#pragma once

// The interface's own typefaces, so the player looks the same on every machine: a text face for
// everything, and a rounded one for the big titles. Both come from the system's font packages
// (named as the package's dependencies) and are loaded from where those install them; a machine
// without them keeps the system's sans.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class Typefaces : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The family of the rounded titles; the text face's where the rounded one is missing.
    Q_PROPERTY(QString rounded READ rounded CONSTANT)
public:
    using QObject::QObject;

    // Loads both faces and makes the text face the application's font. Call once, after the
    // application object exists and before any window.
    static void install();

    static QString text();
    QString rounded() const;
};
