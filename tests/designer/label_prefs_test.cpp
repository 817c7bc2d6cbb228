// The designer's preferences file in ~/.tavorin and its bridge to the shared settings and history.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include "designer/label_design.h"
#include "designer/label_prefs.h"
#include "support/test_env.h"

namespace tavorin::test {
namespace {

// Creates the parent folder first, since a new home has none; mkpath also succeeds when it is
// already there. Earlier content is replaced.
void write_file(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// A missing file reads as empty bytes.
QByteArray read_file(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(LabelPrefs, DefaultsWithoutAFile) {
  TestEnv env(false);
  EXPECT_EQ(PREFS_PATH(), QDir::homePath() + "/.tavorin/label_builder_prefs.json");
  EXPECT_EQ(_load_font_presets(), (QStringList{"Oswald", "Roboto", "Roboto Condensed", "Anton"}));
  EXPECT_EQ(_load_bc_font_presets(), (QStringList{"Open Sans", "Roboto", "Helvetica", "Libre Barcode 128"}));
  EXPECT_EQ(_load_test_printer(), "");
  // Loading must leave no trace: the file appears with the first save, not with the first read.
  EXPECT_FALSE(QFile::exists(PREFS_PATH()));
}

TEST(LabelPrefs, ListsAreTakenOnlyWithOneToEightEntries) {
  TestEnv env(false);
  // Nine entries or none give the defaults, while eight are taken as they are. Numbers in the list
  // become text, so 12 turns into "12" and 1.5 into "1.5". A string in place of the list, a root
  // that is no object and broken JSON also end in the defaults, without an error.
  struct Case {
    const char* json;
    QStringList want;
  } cases[] = {
      {R"({"font_presets":["a","b","c","d","e","f","g","h","i"]})", DEFAULT_FONT_PRESETS()},
      {R"({"font_presets":["a","b","c","d","e","f","g","h"]})", {"a", "b", "c", "d", "e", "f", "g", "h"}},
      {R"({"font_presets":[]})", DEFAULT_FONT_PRESETS()},
      {R"({"font_presets":"Roboto"})", DEFAULT_FONT_PRESETS()},
      {R"({"font_presets":[12, "Anton", 1.5]})", {"12", "Anton", "1.5"}},
      {R"(["not", "an", "object"])", DEFAULT_FONT_PRESETS()},
      {R"({broken)", DEFAULT_FONT_PRESETS()},
  };
  for (const auto& c : cases) {
    // The same path is rewritten in each round and the new content must show at once, so the
    // loader has to read the file again on each call.
    write_file(PREFS_PATH(), c.json);
    EXPECT_EQ(_load_font_presets(), c.want) << c.json;
  }
}

TEST(LabelPrefs, SavingOneKeyKeepsTheOthersInPythonsFileForm) {
  TestEnv env(false);
  // The window object belongs to none of the loaders used here, so a save that wrote back just the
  // known keys would lose it.
  write_file(PREFS_PATH(), R"({"font_presets": ["Oswald"], "window": {"x": 1}, "test_printer": "Zebra ✓"})");
  _save_bc_font_presets({"Open Sans", "Grüße"});
  const QByteArray bytes = read_file(PREFS_PATH());
  QProcess py;
  py.start("/usr/bin/python3", {"-c",
                                "import json,sys\n"
                                "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
                                "sys.stdout.buffer.write(json.dumps(d,indent=2,ensure_ascii=False).encode())",
                                PREFS_PATH()});
  ASSERT_TRUE(py.waitForFinished(30000));
  // Python's rewrite equals the file byte for byte, which fixes the indentation, the raw UTF-8 and
  // the absence of a final line break. The checks after it show that the other keys kept their
  // values.
  EXPECT_EQ(py.readAllStandardOutput(), bytes);
  EXPECT_EQ(_load_font_presets(), QStringList{"Oswald"});
  EXPECT_EQ(_load_bc_font_presets(), (QStringList{"Open Sans", "Grüße"}));
  EXPECT_EQ(_load_test_printer(), "Zebra ✓");
  EXPECT_TRUE(bytes.contains("\"window\": {\n    \"x\": 1\n  }"));
}

TEST(LabelPrefs, FirstWriteCreatesTheFolderAndAnUnreadableFileIsLeftAlone) {
  TestEnv env(false);
  _save_test_printer("Office");
  EXPECT_EQ(_load_test_printer(), "Office");
  EXPECT_EQ(read_file(PREFS_PATH()), QByteArray("{\n  \"test_printer\": \"Office\"\n}"));

  // Saving merges one key into what the file already holds. When that cannot be parsed, writing
  // would destroy the rest, so the save is dropped without an exception and the bytes stay as they
  // were.
  write_file(PREFS_PATH(), "{ half a file");
  _save_font_presets({"Roboto"});
  EXPECT_EQ(read_file(PREFS_PATH()), QByteArray("{ half a file"));
  EXPECT_EQ(_load_font_presets(), DEFAULT_FONT_PRESETS());
}

// Keeps settings and prints in memory so a test can look at them directly. Setting fail makes all
// four calls throw, as a lost store or spooler would. Of a print it records the printer and the
// quantity.
struct FakeBridge : DesignerBridge {
  std::map<QString, QString> values;
  bool fail = false;
  std::vector<std::pair<QString, std::int64_t>> prints;
  std::optional<QString> load_setting(const QString& k) override {
    if (fail) throw std::runtime_error("store gone");
    auto it = values.find(k);
    return it == values.end() ? std::nullopt : std::optional(it->second);
  }
  void save_setting(const QString& k, const QString& v) override {
    if (fail) throw std::runtime_error("store gone");
    values[k] = v;
  }
  void record_print_history(const QString& p, std::int64_t q, std::optional<std::int64_t>, std::optional<QString>,
                            const QString&) override {
    if (fail) throw std::runtime_error("store gone");
    prints.emplace_back(p, q);
  }
  QStringList get_printers() override {
    if (fail) throw std::runtime_error("spooler gone");
    return {"Zebra", "Office"};
  }
};

// The bridge is shared by the whole process. This remembers the current one and puts it back on
// destruction, even when an ASSERT ends the test early, so it must be created before the test sets
// its own.
struct BridgeRestore {
  std::shared_ptr<DesignerBridge> saved = designer_bridge();
  ~BridgeRestore() { set_designer_bridge(saved); }
};

TEST(LabelPrefs, BridgeGivesDefaultsWhenAbsentOrFailing) {
  BridgeRestore restore;
  set_designer_bridge(nullptr);
  // Without a bridge a load returns the caller's default, or nullopt if none was given. Saving and
  // recording do nothing, and the printer list is empty.
  EXPECT_EQ(_lb_load_setting("show_save_confirm", QString("1")), QString("1"));
  EXPECT_EQ(_lb_load_setting("show_save_confirm"), std::nullopt);
  _lb_save_setting("show_save_confirm", "0");
  _lb_record_print_history("Zebra", 2);
  EXPECT_TRUE(_get_printers().isEmpty());

  auto fake = std::make_shared<FakeBridge>();
  set_designer_bridge(fake);
  // Settings are stored as text: false becomes "0" and 7 becomes "7". A stored value wins over the
  // default, which applies just to absent keys.
  _lb_save_setting("show_save_confirm", false);
  _lb_save_setting("count", 7);
  EXPECT_EQ(fake->values["show_save_confirm"], "0");
  EXPECT_EQ(_lb_load_setting("count", QString("x")), QString("7"));
  EXPECT_EQ(_lb_load_setting("absent", QString("x")), QString("x"));
  _lb_record_print_history("Zebra", 3);
  EXPECT_EQ(fake->prints.size(), 1u);
  EXPECT_EQ(_get_printers(), (QStringList{"Zebra", "Office"}));
  // The value for count is still in the fake, yet the load must give the default, because the
  // exception is caught on the way and does not reach the caller.
  fake->fail = true;
  EXPECT_EQ(_lb_load_setting("count", QString("d")), QString("d"));
  EXPECT_NO_THROW(_lb_save_setting("count", 1));
  EXPECT_NO_THROW(_lb_record_print_history("Zebra", 1));
  EXPECT_TRUE(_get_printers().isEmpty());
}

TEST(LabelPrefs, CoreBridgeReachesTheSharedStore) {
  TestEnv env;
  // Declared after env, so it is destroyed first and the old bridge is back before the test
  // environment goes away.
  BridgeRestore restore;
  set_designer_bridge(core_designer_bridge([] { return QStringList{"Label-1"}; }));
  _lb_save_setting("show_save_confirm", false);
  // Read with the sqlite3 program, outside the bridge, so the value has to be in the database and
  // not just in memory.
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT value FROM settings WHERE key='show_save_confirm'"), "0");
  EXPECT_EQ(_lb_load_setting("show_save_confirm", QString("1")), QString("0"));
  _lb_record_print_history("Label-1", 4);
  _lb_record_print_history("Label-1", 2, 7, QString("Shelf tag"));
  // quote() prints a missing value as NULL and text in quotes, which keeps an absent sticker name
  // apart from an empty one. The first print passes no sticker, the second an id and a name.
  EXPECT_EQ(sqlite3_cli(env.db_path(), "SELECT printer, quantity, quote(sticker_id), quote(sticker_name), source "
                                       "FROM print_history ORDER BY id"),
            "Label-1|4|NULL|NULL|label-builder-test\nLabel-1|2|7|'Shelf tag'|label-builder-test");
  EXPECT_EQ(_get_printers(), QStringList{"Label-1"});
}

}  // namespace
}  // namespace tavorin::test
