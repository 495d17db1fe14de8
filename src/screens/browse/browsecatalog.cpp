/*
 * Copies the list from browseCats() into plain maps, which QML can read without knowing the Cat
 * type.
 */
#include "screens/browse/browsecatalog.h"

#include "catalog/categories.h"

QVariantList BrowseCatalog::cats() const {
    QVariantList cats;
    for (const Cat &cat : browseCats())
        cats.append(QVariantMap{{QStringLiteral("key"), cat.key},
                                {QStringLiteral("name"), cat.name},
                                {QStringLiteral("icon"), cat.icon}});
    return cats;
}
