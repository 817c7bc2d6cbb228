#pragma once
// The eight tables and the column steps that grow them. The only place that knows column order.
#include <utility>
#include <vector>

namespace tavorin {

struct ColumnStep {
  const char* table;
  const char* column;
  const char* definition;  // type and DEFAULT clause
};

// CREATE TABLE IF NOT EXISTS statements, in creation order; only the columns that are not added later.
const std::vector<const char*>& create_table_statements();
const char* create_statement_for(const char* table);

// The columns of stickers, kits and kit_items that only their CREATE statements make: no ALTER step can
// add them, so a table without one of them cannot be used.
const std::vector<std::pair<const char*, std::vector<const char*>>>& core_columns();

// The ALTER steps of the first-run routine and of the upgrade routine, in their orders.
const std::vector<ColumnStep>& init_column_steps();
const std::vector<ColumnStep>& migrate_column_steps();

}  // namespace tavorin
