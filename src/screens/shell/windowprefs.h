#pragma once

// How the person left the wide window: the sidebar folded to icons or not, which pane is
// docked and how wide. Kept in the data folder's window.json, apart from the settings: it is
// the window's shape, not the player's, and a reset of the app data leaves it.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppStore;

namespace windowprefs {

struct Values {
    bool sidebarCollapsed = false;
    QString pane;         // "", "queue" or "lyrics"
    double paneWidth = 0; // 0: the default width
    friend bool operator==(const Values &, const Values &) = default;
};

bool knownPane(const QString &pane);
QByteArray encode(const Values &values);
// Every key that is missing, of the wrong type or out of range keeps its default; bytes that
// are not a JSON object give all defaults.
Values decode(const QByteArray &bytes);

} // namespace windowprefs

class WindowPrefs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The store whose data folder holds the file; set once, which reads it.
    Q_PROPERTY(QObject *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(bool sidebarCollapsed READ sidebarCollapsed WRITE setSidebarCollapsed NOTIFY changed)
    Q_PROPERTY(QString pane READ pane WRITE setPane NOTIFY changed)
    // Always within the pane's range.
    Q_PROPERTY(double paneWidth READ paneWidth WRITE setPaneWidth NOTIFY changed)
public:
    using QObject::QObject;

    QObject *store() const;
    void setStore(QObject *store);
    bool sidebarCollapsed() const { return m_values.sidebarCollapsed; }
    void setSidebarCollapsed(bool on);
    QString pane() const { return m_values.pane; }
    // Anything but "queue" or "lyrics" closes the pane.
    void setPane(const QString &pane);
    double paneWidth() const;
    void setPaneWidth(double width);

    // The pane shows `pane`, or closes when it already did.
    Q_INVOKABLE void togglePane(const QString &pane) { setPane(m_values.pane == pane ? QString() : pane); }

Q_SIGNALS:
    void storeChanged();
    void changed();

private:
    void apply(const windowprefs::Values &values);

    QPointer<AppStore> m_store;
    QString m_path;
    windowprefs::Values m_values;
};
