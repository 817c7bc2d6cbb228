#pragma once
// What the window benchmarks share: the large library they measure (20,000 stickers, 2,000 kits, 500
// folders, made by the sqlite3 CLI with recursive CTEs) and a watch for the first painted frame.
#include <QEvent>
#include <QObject>
#include <QString>

namespace tavorin::bench {

// The SQL of the large library; image paths lie under `image_root` in `image_folders` folders.
inline QString large_library_sql(const QString& image_root, int stickers = 20000, int image_folders = 20,
                                 int kit_items = 0) {
  QString sql = QStringLiteral(R"SQL(
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)
INSERT INTO folders (id, name, parent_id, type, sort_order, local_only)
SELECT i, 'Folder ' || i,
       CASE WHEN i <= 400 THEN (CASE WHEN i <= 10 THEN NULL ELSE i / 3 END)
            ELSE (CASE WHEN i <= 410 THEN NULL ELSE 400 + (i - 400) / 3 END) END,
       CASE WHEN i <= 400 THEN 'sticker' ELSE 'kit' END, 0, CASE WHEN i = 10 THEN 1 ELSE 0 END
FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)
INSERT INTO stickers (id, name, image_path, printer, quantity, locked, tags, folder_id, brands, notes, local_only,
                      label_builder_data)
SELECT i, 'Box ' || i, '%2/img' || (i % %3) || '/file_' || i || '.png', 'Zebra ' || (i % 4), 1 + i % 9, i % 11 = 0,
       'tag' || (i % 30) || ', common', CASE WHEN i % 10 = 0 THEN NULL ELSE (i % 400) + 1 END,
       'brand' || (i % 7), CASE WHEN i % 5 = 0 THEN 'note ' || i ELSE '' END, i % 50 = 0,
       CASE WHEN i % 10 = 0 THEN '{"elements":[{"type":"qrcode","content":"LOT-' || i || '"}]}' ELSE NULL END
FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
INSERT INTO kits (id, name, barcode, locked, tags, folder_id, brands, notes)
SELECT i, 'Kit ' || i, 'KB' || i, i % 13 = 0, 'tag' || (i % 30), CASE WHEN i % 4 = 0 THEN NULL ELSE 401 + i % 100 END,
       'brand' || (i % 7), '' FROM n;
)SQL")
                    .arg(stickers)
                    .arg(image_root)
                    .arg(image_folders);
  if (kit_items > 0)
    sql += QStringLiteral(
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)\n"
               "INSERT INTO kit_items (kit_id, sticker_id, quantity) SELECT 1 + i % 2000, 1 + (i * 7) % %2, 1 + i % 3 "
               "FROM n;\n")
               .arg(kit_items)
               .arg(stickers);
  return sql + QStringLiteral("COMMIT;\n");
}

// Set once a watched widget has been painted.
class PaintWatch : public QObject {
 public:
  bool painted = false;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted = true;
    return false;
  }
};

}  // namespace tavorin::bench
