#pragma once

// Where a list page leads: the value pushed onto a tab's page stack. The shell alone maps a
// route to its page.

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class Route {
    Q_GADGET
    QML_VALUE_TYPE(route)
    Q_PROPERTY(Kind kind MEMBER kind)
    Q_PROPERTY(QString payload MEMBER payload)
    Q_PROPERTY(QString name READ name)
public:
    enum class Kind { None, Cat, Playlist, Era, Recent, Liked, Downloads };
    Q_ENUM(Kind)

    Kind kind = Kind::None;
    // The category key, playlist id or era key; empty for the routes that carry none.
    QString payload;

    static Route cat(const QString &key) { return {Kind::Cat, key}; }
    static Route playlist(const QString &id) { return {Kind::Playlist, id}; }
    static Route era(const QString &key) { return {Kind::Era, key}; }
    static Route recent() { return {Kind::Recent, {}}; }
    static Route liked() { return {Kind::Liked, {}}; }
    static Route downloads() { return {Kind::Downloads, {}}; }

    bool isValid() const { return kind != Kind::None; }
    // "cat", "playlist", "era", "recent", "liked", "downloads"; empty for none.
    QString name() const;

    friend bool operator==(const Route &, const Route &) = default;
};

inline size_t qHash(const Route &route, size_t seed = 0) {
    return qHashMulti(seed, int(route.kind), route.payload);
}

// Makes routes from QML: Routes.cat("stems"), Routes.recent(), ...
class Routes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE Route cat(const QString &key) const { return Route::cat(key); }
    Q_INVOKABLE Route playlist(const QString &id) const { return Route::playlist(id); }
    Q_INVOKABLE Route era(const QString &key) const { return Route::era(key); }
    Q_INVOKABLE Route recent() const { return Route::recent(); }
    Q_INVOKABLE Route liked() const { return Route::liked(); }
    Q_INVOKABLE Route downloads() const { return Route::downloads(); }
    Q_INVOKABLE bool equal(const Route &a, const Route &b) const { return a == b; }
};
