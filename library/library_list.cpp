/*
 * Gives the folder type that belongs to a list's kind.
 */
#include "library/library_list.h"

namespace tavorin {

const QString& folder_type(ListKind kind) { return kind == ListKind::Sticker ? FOLDER_TYPE_STICKER : FOLDER_TYPE_KIT; }

}  // namespace tavorin
