#pragma once

// The browse tiles' categories for QML.

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class BrowseCatalog : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Browse)
    QML_SINGLETON
    // [{ key, name, icon }] in tile order.
    Q_PROPERTY(QVariantList cats READ cats CONSTANT)

public:
    using QObject::QObject;
    QVariantList cats() const;
};
