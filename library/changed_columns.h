#pragma once
// The SET list of a record's UPDATE that writes only what this form changed: a column whose value equals
// the form as it was loaded keeps what the file holds now (another PC's save).
#include <QStringList>
#include <utility>
#include <vector>

#include "core/db.h"

namespace tavorin {

using RecordColumns = std::vector<std::pair<const char*, Bind>>;

struct ChangedColumns {
  QStringList sets;          // "name=?" for each column to write, in order
  std::vector<Bind> values;  // their values, in the same order
};

// Every column when `was` is null (no form was loaded); `was` lists the same columns in the same order.
inline ChangedColumns changed_columns(const RecordColumns& now, const RecordColumns* was) {
  ChangedColumns out;
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (was && now[i].second.value() == (*was)[i].second.value()) continue;
    out.sets << QStringLiteral("%1=?").arg(QLatin1String(now[i].first));
    out.values.push_back(now[i].second);
  }
  return out;
}

}  // namespace tavorin
