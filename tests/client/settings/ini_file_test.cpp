/*
 * Exercises IniFile from text to text and through a file on disk. Section and key names match
 * regardless of case. ReadString trims values and ReadRawExact returns them untouched. Integer
 * reads fall back to the caller's default on anything malformed. Writes change a line in place or
 * append a section, and a write that would break the line structure is refused with nothing
 * changed.
 */
#include "client/settings/ini_file.h"

#include <gtest/gtest.h>

#include "scratch.h"

namespace wardbank {
namespace {

TEST(IniFile, NamesIgnoreCaseAndValuesAreTrimmedForReading) {
    IniFile ini = IniFile::Parse(
        "; comment\r\n[Modem]\r\nPort = COM3 \r\nBaudRate=9600\r\n\r\n[login]\nID=abc\n");
    EXPECT_EQ(ini.ReadString("MODEM", "port"), "COM3");
    // ReadRawExact keeps the blanks on both sides of the value that ReadString trims away.
    EXPECT_EQ(ini.ReadRawExact("Modem", "Port"), " COM3 ");
    EXPECT_EQ(ini.ReadInteger("modem", "BAUDRATE", 0), 9600);
    EXPECT_EQ(ini.ReadString("Login", "id"), "abc");
    EXPECT_EQ(ini.ReadString("Login", "missing", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadString("Nowhere", "ID"), "");
}

TEST(IniFile, IntegersFallBackOnAnythingMalformed) {
    IniFile ini = IniFile::Parse(
        "[S]\nhex=0x00FF\ndollar=$10\nneg=-3\nbad=12a\nempty=\nhuge=99999999999999999999\n");
    struct Case {
        const char* key;
        std::int64_t want;
    } cases[] = {{"hex", 255}, {"dollar", 16}, {"neg", -3}, {"bad", 7}, {"empty", 7}, {"huge", 7}};
    // Both the 0x and $ prefixes are read as hexadecimal. A trailing letter, an empty value and a
    // number beyond the 64-bit range each give the default 7 instead of a partial or wrapped
    // value.
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadInteger("S", c.key, 7), c.want) << c.key;
}

TEST(IniFile, WritesKeepOtherLinesAndAddSectionsAtTheEnd) {
    IniFile ini = IniFile::Parse("; keep me\r\n[A]\r\nx=1\r\n[B]\r\ny=2\r\n");
    ASSERT_TRUE(ini.WriteString("a", "X", "10"));
    ASSERT_TRUE(ini.WriteString("A", "z", "3"));
    ini.WriteInteger("C", "n", 4);
    // The edited key keeps its own line and its stored lowercase name, and the new key goes
    // straight after the last line of [A]. The new section C follows a blank line at the end, and
    // every line ends in CRLF.
    EXPECT_EQ(ini.Serialize(),
              "; keep me\r\n[A]\r\nx=10\r\nz=3\r\n[B]\r\ny=2\r\n\r\n[C]\r\nn=4\r\n");
}

TEST(IniFile, LineBreaksInValuesOrNamesAreRefused) {
    IniFile ini;
    // A line break, an embedded NUL, '=' in a key and ']' in a section name would each change how
    // the file parses back, so each write returns false.
    EXPECT_FALSE(ini.WriteRaw("S", "k", "a\nb"));
    EXPECT_FALSE(ini.WriteRaw("S", "k", std::string_view("a\0b", 3)));
    EXPECT_FALSE(ini.WriteRaw("S", "k=", "v"));
    EXPECT_FALSE(ini.WriteRaw("S]", "k", "v"));
    EXPECT_EQ(ini.Serialize(), "");
}

TEST(IniFile, SaveAndLoadRoundTrip) {
    QString path = FreshFolder("ini_roundtrip") + "t.ini";
    IniFile ini;
    ASSERT_TRUE(ini.Load(path));  // missing file: empty and fine
    ASSERT_TRUE(ini.WriteString("Login", "Password", QStringLiteral("가나다")));
    ASSERT_TRUE(ini.Save(path));
    IniFile again;
    ASSERT_TRUE(again.Load(path));
    EXPECT_EQ(again.ReadString("login", "password"), QStringLiteral("가나다"));
    // The profile helpers work on the file by its path and match section and key names regardless
    // of case, as IniFile does.
    EXPECT_TRUE(WriteProfileInteger(path, "Preference", "cx", 669));
    EXPECT_EQ(ReadProfileInteger(path, "preference", "CX", 0), 669);
    EXPECT_EQ(ReadProfileString(path, "Login", "Password"), QStringLiteral("가나다"));
}

}  // namespace
}  // namespace wardbank
