#pragma once

// The catalog's fixed vocabulary: categories, the archive's source categories, subcategory
// labels. Built once on first use, read-only afterwards, safe to read from any thread.

#include "catalog/song.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>

// Every category, "all" first.
const QList<Cat> &allCats();
// The browse tiles: allCats without "stems" and "remasters".
const QList<Cat> &browseCats();
// The row with that key; the "misc" row for any other key.
const Cat &catFor(const QString &key);

// Lower-case "source_category" value -> category key. Values outside it mean "misc".
const QHash<QString, QString> &sourceCategoryMap();
// Subcategory value -> label shown in the details sheet.
const QHash<QString, QString> &subcategoryLabels();
// Subcategories that mark an instrumental or vocal-only version.
const QSet<QString> &instrumentalSubs();
// Title markers of an instrumental or vocal-only version, ignoring case.
const QRegularExpression &instrumentalPattern();
