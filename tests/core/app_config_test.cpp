// The data folder rule and tavorin.cfg as files from outside: bad content never stops a start.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include "core/app_config.h"
#include "core/app_paths.h"
#include "support/test_env.h"

using namespace tavorin;
using tavorin::test::TestEnv;

namespace {
// Replaces earlier content. The file is closed when f goes out of scope, so the bytes are on disk
// for whatever reads them next.
void write_file(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}
// A file that cannot be opened reads as empty, the same as an empty file.
QByteArray read_file(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST(DataFolder, FollowsLocalAppDataThenXdgThenHome) {
  TestEnv env(false);
  const QString home = env.path("home");
  // Unset and set-but-empty are separate cases, and both must fall through to the next rule.
  struct Case {
    const char* local;  // nullptr = unset
    const char* xdg;
    QString expected;
  };
  const Case cases[] = {
      {"L", nullptr, env.path("L/Tavorin")},
      {"", nullptr, home + "/.local/share/Tavorin"},
      {nullptr, nullptr, home + "/.local/share/Tavorin"},
      {nullptr, "X", env.path("X/Tavorin")},
      {"", "relative/ignored", home + "/.local/share/Tavorin"},
  };
  for (const Case& c : cases) {
    if (c.local) qputenv("LOCALAPPDATA", c.local[0] ? QFile::encodeName(env.path(c.local)) : QByteArray());
    else qunsetenv("LOCALAPPDATA");
    // A value starting with 'r' is passed on unchanged to stay relative; others become absolute.
    // "X" turns into the test folder's X and is used, while "relative/ignored" is skipped in
    // favour of the home folder.
    if (c.xdg) qputenv("XDG_DATA_HOME", c.xdg[0] == 'r' ? QByteArray(c.xdg) : QFile::encodeName(env.path(c.xdg)));
    else qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(_get_app_data_dir(), c.expected);
    // Asking for the folder must also leave it existing on disk.
    EXPECT_TRUE(QFileInfo(c.expected).isDir());
  }
  // A folder that cannot be made (a file in the way) falls back to the home folder itself.
  write_file(env.path("blocked"), "x");
  // Tavorin cannot be created below a regular file. The answer is then home itself, not
  // .local/share/Tavorin inside it.
  qputenv("LOCALAPPDATA", QFile::encodeName(env.path("blocked")));
  EXPECT_EQ(_get_app_data_dir(), home);
}

TEST(AppConfig, BadFilesMeanTheDefaultDatabase) {
  TestEnv env(false);
  const QString def = default_db_path();
  struct Case {
    const char* what;
    QByteArray content;  // empty = no file
    QString expected;
  };
  const Case cases[] = {
      {"missing", {}, def},
      {"binary", QByteArray("\x00\xff\xfe\x01PK\x03\x04", 9), def},
      {"not an object", "[\"/x/y.db\"]", def},
      {"db_path a number", "{\"db_path\": 42}", def},
      {"db_path null", "{\"db_path\": null}", def},
      {"only blanks", "{\"db_path\": \"   \\t \"}", def},
      {"truncated", "{\"db_path\": \"/srv/a.db\"", def},
      {"trimmed", "{\"db_path\": \"  /srv/share/stickers.db \"}", "/srv/share/stickers.db"},
      {"non-ASCII", "{\"db_path\": \"/srv/\xc3\xa9tiquettes.db\"}", QString::fromUtf8("/srv/\xc3\xa9tiquettes.db")},
  };
  for (const Case& c : cases) {
    // Removes the previous row's file, so the "missing" row really has none and no row reads
    // another's content.
    QFile::remove(paths().CONFIG_PATH);
    if (!c.content.isEmpty()) write_file(paths().CONFIG_PATH, c.content);
    EXPECT_EQ(get_db_path(), c.expected) << c.what;
  }
}

TEST(AppConfig, SetDbPathKeepsOtherKeysAndWritesPythonCompatibleJson) {
  TestEnv env(false);
  // zeta stands before alpha on purpose for the checks below: a writer that sorted its keys would
  // change the order and fail them.
  write_file(paths().CONFIG_PATH, "{\"zeta\": [1, 2], \"db_path\": \"/old.db\", \"alpha\": \"\xc3\xa9\"}");
  set_db_path(env.path("new folder/\xc3\xa9t\xc3\xa9.db"));
  // The new path applies to the running program at once, not just to the file.
  EXPECT_EQ(paths().DB_PATH, env.path("new folder/\xc3\xa9t\xc3\xa9.db"));
  // Python's json.dumps(indent=2, ensure_ascii=False) is the reference form of the file.
  QProcess py;
  py.start("/usr/bin/python3", {"-c",
                                "import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8'));"
                                "sys.stdout.buffer.write(json.dumps(d,indent=2,ensure_ascii=False).encode())",
                                paths().CONFIG_PATH});
  ASSERT_TRUE(py.waitForFinished(20000));
  // Compared byte for byte, so indentation, key order, unescaped non-ASCII letters and the lack of
  // a final line break all have to agree.
  EXPECT_EQ(py.readAllStandardOutput(), read_file(paths().CONFIG_PATH));
  EXPECT_TRUE(read_file(paths().CONFIG_PATH).startsWith("{\n  \"zeta\": [\n    1,"));

  set_db_path("");
  EXPECT_EQ(paths().DB_PATH, default_db_path());
  // An empty path removes the db_path key instead of storing an empty string, and the other keys
  // stay in order.
  EXPECT_EQ(read_file(paths().CONFIG_PATH), QByteArray("{\n  \"zeta\": [\n    1,\n    2\n  ],\n  \"alpha\": \"\xc3\xa9\"\n}"));

  // A relative path is stored absolute, so it does not change meaning with the working folder.
  set_db_path("rel/x.db");
  // get_db_path() is expected to return the stored form, so it shows what the file holds.
  EXPECT_TRUE(QDir::isAbsolutePath(get_db_path()));
  EXPECT_EQ(get_db_path(), QDir::current().absoluteFilePath("rel/x.db"));
}

TEST(AppConfig, FailedWriteReportsAndKeepsThePathForThisRun) {
  TestEnv env(false);
  QString title, text;
  // The reporter writes into this test's local strings, so it has to be cleared before they go out
  // of scope.
  set_config_error_reporter([&](const QString& t, const QString& x) { title = t; text = x; });
  // A configuration file whose folder is gone cannot be written, even by root.
  paths().CONFIG_PATH = env.path("gone/tavorin.cfg");
  set_db_path("/after.db");
  set_config_error_reporter(nullptr);
  EXPECT_EQ(paths().DB_PATH, "/after.db");
  EXPECT_EQ(title, "Config Save Error");
  // Only the start and end of the message are fixed; the text between them is left unchecked.
  EXPECT_TRUE(text.startsWith("Could not save Tavorin settings to:\n" + paths().CONFIG_PATH + "\n\n"))
      << text.toStdString();
  EXPECT_TRUE(text.endsWith("\n\nThe database path change will work this session but won't persist after restart."));
  // The failed save must not create the missing folder and leave a file there.
  EXPECT_FALSE(QFile::exists(paths().CONFIG_PATH));
}
