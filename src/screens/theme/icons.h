#pragma once

// The icon table as the screens see it.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class Icons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
public:
    using QObject::QObject;
    QString fontFamily() const;
    // The glyph of a symbolic name. An unknown name draws nothing and says so once, which
    // fails any screen test that meets it.
    Q_INVOKABLE QString glyph(const QString &symbol) const;
    // What a screen reader says for an icon-only control showing the symbol.
    Q_INVOKABLE QString spokenName(const QString &symbol) const;
};
