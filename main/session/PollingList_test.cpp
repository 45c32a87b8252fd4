// The polling list file and its editing rules.
#include "main/session/PollingList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/CodePage.h"
#include "testing/TempDir.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes, so the test sees the exact stored layout.
std::string FileBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Fills entries 1..n with serials 1000 + i (1001, 1002, …), objects "Объект i" and phones "8495i".
// Each Add is expected to succeed.
PollingList ListOf(int n) {
  PollingList l;
  for (int i = 1; i <= n; ++i) {
    EXPECT_TRUE(
        l.Add(std::to_string(1000 + i), "Объект " + std::to_string(i), "8495" + std::to_string(i))
            .ok());
  }
  return l;
}

// Serials of the counted entries only, in order, which is what the move and delete cases compare.
std::vector<std::string> Serials(const PollingList& l) {
  std::vector<std::string> out;
  for (int n = 1; n <= l.Count(); ++n) out.push_back(l.Entry(n).SerialNo);
  return out;
}

TEST(PollingList, FileRoundTripInTheStoredLayout) {
  TempDir dir;
  PollingList l;
  ASSERT_TRUE(l.Add("12345", "Котельная №2", "84951234567").ok());
  // Entry 2 uses the hand-added serial "0000". Edit then switches it off, so its flag field stores
  // the off value.
  ASSERT_TRUE(l.Add("0000", "Объект", "5").ok());
  l.Edit(2, "Насосная", "17", false);
  l.SetLastPollDate(1, "16.12.2026 10:05:00");
  const fs::path file = PollingList::FilePath(dir.path);
  ASSERT_TRUE(l.Save(file).ok());

  const std::string bytes = FileBytes(file);
  // 255 entries × 165 bytes = 42075, written in full even though only two entries are filled.
  ASSERT_EQ(bytes.size(), 42075u);
  // Entry 1: length-prefixed code-page texts at their offsets.
  EXPECT_EQ(bytes.substr(0, 6), std::string("\x05"
                                            "12345"));
  // Length byte 0x0C counts 12 characters, each one code-page byte: nine letters, a space, the
  // number sign and a digit.
  EXPECT_EQ(bytes.substr(11, 13), "\x0C" + Utf8ToCp1251("Котельная №2"));
  EXPECT_EQ(bytes.substr(32, 12), std::string("\x0B"
                                              "84951234567"));
  EXPECT_EQ(bytes.substr(133, 4), "\x03" + Utf8ToCp1251("Вкл"));
  // Length byte 0x13 counts 19 characters; the 20-byte slice is that byte and the 19 characters.
  EXPECT_EQ(bytes.substr(144, 20), std::string("\x13"
                                               "16.12.2026 10:05:00"));
  // Offset 165 + 133 is entry 2's flag field: length 4, then the off value.
  EXPECT_EQ(bytes.substr(165 + 133, 5), "\x04" + Utf8ToCp1251("Выкл"));
  // Offset 330 is entry 3's serial length byte; zero marks it empty.
  EXPECT_EQ(bytes[2 * 165], '\0');  // the empty entry that ends the list

  PollingList back;
  ASSERT_TRUE(back.Load(file).ok());
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Entry(1).ObjectName, "Котельная №2");
  EXPECT_EQ(back.Entry(1).LastPollDate, "16.12.2026 10:05:00");
  EXPECT_TRUE(back.Entry(1).On());
  EXPECT_EQ(back.Entry(2).SerialNo, "0000");
  EXPECT_EQ(back.Entry(2).ObjectName, "Насосная");
  EXPECT_EQ(back.Entry(2).PhoneOrAddress, "17");
  EXPECT_FALSE(back.Entry(2).On());
}

TEST(PollingList, LoadingFilesOfEveryShape) {
  TempDir dir;
  const fs::path file = PollingList::FilePath(dir.path);
  // Three valid entries encoded to the full image; each case alters a copy. The short-file case
  // keeps 2*165+40 bytes: two whole entries, plus 40 bytes that Decode ignores.
  std::string full = ListOf(3).Encode();
  struct Case {
    const char* name;
    std::string bytes;
    int count;
  } cases[] = {
      {"first entry empty",
       [&] {
         std::string b = full;
         // Zeroing entry 1's serial length byte empties it, so nothing is counted even though
         // entries 2 and 3 are intact.
         b[0] = 0;
         return b;
       }(),
       0},
      {"short file fills the first entries", full.substr(0, 2 * 165 + 40), 2},
      {"entries after an empty one are not entries",
       [&] {
         std::string b = full;
         // Offset 165 is entry 2's serial length byte. Decode then wipes entries 2 onward, so
         // entry 3's data is dropped too.
         b[165] = 0;
         return b;
       }(),
       1},
      {"length byte beyond the field",
       [&] {
         std::string b = full;
         // Offset 11 is entry 1's object length byte. 200 exceeds the 20-character field, so
         // Decode reads only 20 bytes and the entry still counts.
         b[11] = 200;
         return b;
       }(),
       3},
      {"longer file", full + std::string(500, 'x'), 3},
      {"empty file", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    // Starting from five entries shows that Load clears the list before decoding.
    PollingList l = ListOf(5);  // whatever was there before goes
    ASSERT_TRUE(l.Load(file).ok());
    EXPECT_EQ(l.Count(), c.count);
    for (int n = c.count + 1; n <= PollingList::kCapacity; ++n) ASSERT_TRUE(l.Entry(n).Empty());
  }
  // With the file removed, Load succeeds and empties a two-entry list.
  fs::remove(file);
  PollingList l = ListOf(2);
  EXPECT_TRUE(l.Load(file).ok());
  EXPECT_EQ(l.Count(), 0);
}

TEST(PollingList, UnreadableOrUnwritableFileIsReported) {
  TempDir dir;
  const fs::path file = PollingList::FilePath(dir.path);
  // A directory at the file's path makes both the read and the replace fail.
  fs::create_directory(file);  // a folder where the file should be
  PollingList l = ListOf(1);
  EXPECT_EQ(l.Load(file).text, "Ошибка22: Ошибка открытия данных списка приборов");
  // The numbered text, then the file and the system's reason.
  EXPECT_EQ(ListOf(1).Save(file).text,
            "Ошибка23: Ошибка записи списка опрашиваемых приборов в файл " + file.string() +
                ": это каталог, а не файл");
  // The failed Save left the directory in place.
  EXPECT_TRUE(fs::is_directory(file));
}

// A text that cannot be stored as typed is refused with the reason; nothing
// is cut behind the user's back and nothing goes in.
TEST(PollingList, AddAndEditRefuseWhatCannotBeStoredAsTyped) {
  const auto repeat = [](const std::string& part, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += part;
    return s;
  };
  PollingList l;
  // Every field at exactly its capacity is accepted: 10 digits, 20 Cyrillic characters (40 UTF-8
  // bytes) and 100 characters.
  ASSERT_TRUE(l.Add("1234567890", repeat("Ж", 20), std::string(100, '7')).ok());
  EXPECT_EQ(l.Entry(1).ObjectName, repeat("Ж", 20));  // characters, not bytes
  EXPECT_EQ(l.Entry(1).PhoneOrAddress.size(), 100u);
  EXPECT_EQ(l.Entry(1).PollFlag, "Вкл");
  EXPECT_EQ(l.Entry(1).LastPollDate, "");

  struct Case {
    std::string serial, object, phone, reason;
  } cases[] = {
      {"", "Котельная", "1", "не указан заводской номер"},
      {"abc", "Котельная", "1", "состоит не из одних цифр"},
      {"12a45", "Котельная", "1", "состоит не из одних цифр"},
      {"12345678901", "Котельная", "1", "длиннее 10 цифр"},
      {repeat("9", 30), "Котельная", "1", "длиннее 10 цифр"},
      {"12345", repeat("Ж", 21), "1", "название объекта длиннее 20 символов"},
      {"12345", "Котельная\nРечная", "1", "управляющий символ (код 10)"},
      {"12345", "Котельная", "8495\t1", "управляющий символ (код 9)"},
      {"12345", "Котельная ✓", "1", "Windows-1251"},
      {"12345", "Котельная", "８４９５", "Windows-1251"},
      {"12345", "Котельная", std::string(101, '7'), "длиннее 100 символов"},
      {"12345", "Котельная", "\xff\xfe", "Windows-1251"},
  };
  // Each case must be refused by Add with the prefixed message naming the reason, and the list
  // must keep its one entry.
  for (const Case& c : cases) {
    const PollingListStatus st = l.Add(c.serial, c.object, c.phone);
    EXPECT_FALSE(st.ok()) << c.serial << " " << c.object << " " << c.phone;
    EXPECT_EQ(st.text.rfind("Невозможно Добавить прибор: ", 0), 0u) << st.text;
    EXPECT_NE(st.text.find(c.reason), std::string::npos) << st.text;
    EXPECT_EQ(l.Count(), 1);
    if (c.serial == "12345") {  // the texts are at fault: editing refuses them too
      const PollingListStatus edit = l.Edit(1, c.object, c.phone, false);
      EXPECT_NE(edit.text.find(c.reason), std::string::npos) << edit.text;
    }
    // Neither the refused Add nor the refused Edit changed entry 1.
    EXPECT_EQ(l.Entry(1).ObjectName, repeat("Ж", 20));
    EXPECT_EQ(l.Entry(1).PollFlag, "Вкл");
  }

  // With all 255 slots filled, the next Add gets the bare message with no reason. The last serial,
  // 1000 + 255 = 1255, is untouched.
  PollingList full = ListOf(PollingList::kCapacity);
  EXPECT_EQ(full.Count(), 255);
  const PollingListStatus st = full.Add("999", "x", "1");
  EXPECT_EQ(st.text, "Невозможно Добавить прибор");
  EXPECT_EQ(full.Entry(255).SerialNo, "1255");
}

TEST(PollingList, MovingAndDeleting) {
  struct Case {
    const char* name;
    std::function<void(PollingList&)> op;
    std::vector<std::string> serials;
  } cases[] = {
      {"up", [](PollingList& l) { l.MoveUp(3); }, {"1001", "1003", "1002", "1004"}},
      {"up at the top", [](PollingList& l) { l.MoveUp(1); }, {"1001", "1002", "1003", "1004"}},
      {"up with none selected",
       [](PollingList& l) { l.MoveUp(0); },
       {"1001", "1002", "1003", "1004"}},
      {"down", [](PollingList& l) { l.MoveDown(1); }, {"1002", "1001", "1003", "1004"}},
      {"down at the end", [](PollingList& l) { l.MoveDown(4); }, {"1001", "1002", "1003", "1004"}},
      {"down past the end",
       [](PollingList& l) { l.MoveDown(7); },
       {"1001", "1002", "1003", "1004"}},
      {"delete", [](PollingList& l) { l.Delete(2); }, {"1001", "1003", "1004"}},
      {"delete the last", [](PollingList& l) { l.Delete(4); }, {"1001", "1002", "1003"}},
      {"delete with none selected",
       [](PollingList& l) { l.Delete(0); },
       {"1001", "1002", "1003", "1004"}},
      {"delete below the list",
       [](PollingList& l) { l.Delete(6); },
       {"1001", "1002", "1003", "1004"}},
      {"edit with none selected",
       [](PollingList& l) { l.Edit(0, "a", "b", false); },
       {"1001", "1002", "1003", "1004"}},
  };
  // Each case starts from a fresh four-entry list. An out-of-range n (0, or past Count) must leave
  // the order unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PollingList l = ListOf(4);
    c.op(l);
    EXPECT_EQ(Serials(l), c.serials);
  }
}

TEST(PollingList, DeletingTheLastEntryOfAFullList) {
  PollingList l = ListOf(PollingList::kCapacity);
  // Slot 255 of a full list has no later slot to shift, so only it is cleared.
  l.Delete(255);
  EXPECT_EQ(l.Count(), 254);
  EXPECT_TRUE(l.Entry(255).Empty());
  // Deleting entry 1 shifts the rest up: 1002 becomes first and slot 254 becomes empty too.
  l.Delete(1);
  EXPECT_EQ(l.Count(), 253);
  EXPECT_EQ(l.Entry(1).SerialNo, "1002");
  EXPECT_TRUE(l.Entry(254).Empty());
}

}  // namespace
}  // namespace vorn
