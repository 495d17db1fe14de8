#pragma once

// What the checks share, beside the targets' own declarations in readersfuzz.h.

#include "readersfuzz.h"

#include <QByteArrayView>
#include <QString>

namespace readersfuzz {

// A folder of this process's scratch tree, emptied and made again on every call.
QString scratch(const QString &name);
bool writeFile(const QString &path, QByteArrayView bytes);
// Notes the reader's decision for takePath(); the last one of a check stands.
void reached(bool accepted);

} // namespace readersfuzz
