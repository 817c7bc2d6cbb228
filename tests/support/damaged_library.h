#pragma once
// A real library file for damage tests: made by the program's own start-up, filled with the sqlite3 CLI
// (stickers in folders with tags and presets, kits with items, print history, supplies) and checkpointed,
// plus a -wal holding a last batch of changes. Copies of it get garbage pages, a cut or a damaged -wal.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <memory>

#include "support/test_env.h"

namespace tavorin::test {

class DamagedLibrary {
 public:
  DamagedLibrary() {
    env_ = std::make_unique<TestEnv>();
    db_ = env_->db_path();
    const QString image = env_->path("label.png");
    QImage img(200, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.save(image);
    sqlite3_cli(db_, QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12) "
        "INSERT INTO folders (name, parent_id, type, sort_order) SELECT 'Folder ' || i, CASE WHEN i > 6 THEN i - 6 END, "
        "CASE WHEN i % 2 THEN 'sticker' ELSE 'kit' END, i FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO stickers (name, image_path, printer, quantity, tags, brands, notes, folder_id, bonus_qty, bonus_on, "
        "qty_presets, edits) SELECT 'Sticker ' || i, '%1', 'A', 1 + i % 5, 'tag' || (i % 7) || ',red', 'Brand' || (i % 3), "
        "printf('%.*c', 120 + i % 80, 'n'), CASE WHEN i % 4 THEN 1 + 2 * (i % 6) END, 1 + i % 3, i % 2, "
        "CASE WHEN i % 5 = 0 THEN '2,4,6' END, '{\"scale\": 1.0, \"rotation\": 0}' FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
        "INSERT INTO kits (name, barcode, locked, tags, brands, folder_id, notes, qty_presets) SELECT 'Kit ' || i, 'K' || i, "
        "CASE WHEN i = 1 THEN 1 ELSE 0 END, 'kt' || (i % 4), 'Brand' || (i % 3), CASE WHEN i % 3 THEN 2 * (1 + i % 6) END, "
        "printf('%.*c', 60, 'k'), CASE WHEN i % 4 = 0 THEN '1,3' END FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199) "
        "INSERT INTO kit_items (kit_id, sticker_id, quantity) SELECT 1 + i / 5, 1 + (i * 7) % 300, 1 + i % 3 FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO print_history (timestamp, printer, sticker_id, sticker_name, kit_id, kit_name, quantity, source, success) "
        "SELECT strftime('%Y-%m-%dT%H:%M:%S', '2026-01-01', '+' || (i * 37) || ' minutes'), 'A', 1 + i % 300, "
        "'Sticker ' || (1 + i % 300), CASE WHEN i % 3 = 0 THEN 1 + i % 40 END, CASE WHEN i % 3 = 0 THEN 'Kit ' || (1 + i % 40) END, "
        "1 + i % 4, CASE WHEN i % 3 = 0 THEN 'kit' ELSE 'manual' END, 1 FROM n;"
        "INSERT INTO printer_supplies (printer_name, roll_size, labels_used, reminder_threshold) VALUES ('A', 500, 123, 50);"
        "INSERT INTO app_sessions (started_at, ended_at) VALUES ('2026-01-01T08:00:00', '2026-01-01T17:00:00');"
        "PRAGMA wal_checkpoint(TRUNCATE);").arg(image));
    page_size_ = sqlite3_cli(db_, "PRAGMA page_size").toInt();
    page_count_ = sqlite3_cli(db_, "PRAGMA page_count").toInt();
    QFile::remove(db_ + "-wal");
    QFile::remove(db_ + "-shm");
    make_wal_snapshot();
  }

  bool ok() const { return page_size_ > 0 && page_count_ > 0 && error_.isEmpty(); }
  QString error() const { return error_; }
  int page_size() const { return page_size_; }
  int page_count() const { return page_count_; }
  qint64 wal_size() const { return wal_.size(); }
  QString barcode() const { return QStringLiteral("K1"); }

  // How many stations run at once; the machine is shared, so a few.
  static int parallel_runs() {
    const int n = qEnvironmentVariableIntValue("TV_DAMAGED_PARALLEL");
    return n > 0 ? n : 4;
  }

  // n seeded random bytes: what a damaged page holds.
  static QByteArray garbage(quint32 seed, int n) {
    QByteArray out(n, '\0');
    QRandomGenerator g(seed);
    for (int i = 0; i < n; ++i) out[i] = char(g.bounded(256));
    return out;
  }
  // root/Tavorin/stickers.db: the library with one page replaced by seeded random bytes.
  void copy_with_page_garbage(const QString& root, int page, quint32 seed) const {
    QByteArray bytes = main_bytes();
    const qint64 at = qint64(page - 1) * page_size_;
    bytes.replace(at, page_size_, garbage(seed, page_size_));
    write(root, bytes, {});
  }
  // root/Tavorin/stickers.db: the library with the SQL given run on the copy by the sqlite3 CLI (readable rows
  // holding values no form would have written).
  void copy_with_sql(const QString& root, const QString& sql) const {
    write(root, main_bytes(), {});
    sqlite3_cli(root + "/Tavorin/stickers.db", sql + "; PRAGMA wal_checkpoint(TRUNCATE);");
  }
  // root/Tavorin/stickers.db: the sound library, to be damaged while the window runs.
  void copy_sound(const QString& root) const { write(root, main_bytes(), {}); }
  // The library cut short after `length` bytes, as a half-finished copy leaves it.
  void copy_cut_short(const QString& root, qint64 length) const { write(root, main_bytes().left(length), {}); }
  // The checkpointed file with the -wal of the last changes, n bytes of it from `at` replaced by random bytes.
  void copy_with_wal_garbage(const QString& root, qint64 at, int n, quint32 seed) const {
    QByteArray wal = wal_;
    QRandomGenerator g(seed);
    for (int i = 0; i < n && at + i < wal.size(); ++i) wal[at + i] = char(g.bounded(256));
    write(root, wal_main_, wal);
  }

 private:
  QByteArray main_bytes() const {
    QFile f(db_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static void write(const QString& root, const QByteArray& main, const QByteArray& wal) {
    QDir().mkpath(root + "/Tavorin");
    QFile f(root + "/Tavorin/stickers.db");
    if (f.open(QIODevice::WriteOnly)) f.write(main);
    f.close();
    if (wal.isEmpty()) return;
    QFile w(root + "/Tavorin/stickers.db-wal");
    if (w.open(QIODevice::WriteOnly)) w.write(wal);
  }
  // Another PC's changes still in the -wal: the CLI keeps its connection open while both files are copied.
  void make_wal_snapshot() {
    const QString copy = env_->path("walcopy.db");
    QFile::copy(db_, copy);
    QProcess cli;
    cli.start(QStringLiteral("/usr/bin/sqlite3"), {copy});
    if (!cli.waitForStarted(10000)) {
      error_ = QStringLiteral("sqlite3 did not start");
      return;
    }
    cli.write("PRAGMA wal_autocheckpoint=0; UPDATE stickers SET notes = notes || ' again', quantity = quantity + 1; "
              "DELETE FROM kit_items WHERE kit_id = 2; INSERT INTO kit_items (kit_id, sticker_id, quantity) VALUES (2, 5, 9); "
              "UPDATE kits SET name = name || ' b'; INSERT INTO print_history (timestamp, printer, sticker_id, quantity) "
              "VALUES ('2026-06-01T10:00:00', 'A', 1, 2); SELECT 'ready';\n");
    if (!cli.waitForReadyRead(20000)) error_ = QStringLiteral("sqlite3 did not answer");
    QFile m(copy), w(copy + "-wal");
    if (m.open(QIODevice::ReadOnly)) wal_main_ = m.readAll();
    if (w.open(QIODevice::ReadOnly)) wal_ = w.readAll();
    cli.kill();  // no checkpoint on the way out: the -wal is what the share was left with
    cli.waitForFinished();
    if (wal_.isEmpty()) error_ = QStringLiteral("no -wal was written");
  }

  std::unique_ptr<TestEnv> env_;
  QString db_;
  int page_size_ = 0, page_count_ = 0;
  QByteArray wal_main_, wal_;
  QString error_;
};

}  // namespace tavorin::test
