/*
 * Exercises the two ways of getting values into SQL text: formatting through SQLite's own
 * formatter, and encoding binary data as text that fits a quoted literal. A table of format
 * strings covers the checker that compares directives with argument types. The codec is run over a
 * shared set of byte patterns, first through the plain functions, then through CppSQLite3Binary,
 * and at last through a real TEXT column, where both halves meet.
 */
#include "CppSQLite3.h"
#include "CppSQLite3TestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace sqlitetest;

// ---------------------------------------------------------------------------
// Formatted SQL

TEST(CppSQLite3Buffer, FormatsThroughSqlitesFormatter)
{
    CppSQLite3Buffer buf;
    // A buffer that has not formatted anything holds a null pointer, not an empty string; clear()
    // returns it to that state.
    EXPECT_EQ(buf.text(), nullptr);
    EXPECT_STREQ(
        buf.format("INSERT INTO t VALUES(%Q,%Q)", "it's", static_cast<const char*>(nullptr)),
        "INSERT INTO t VALUES('it''s',NULL)");
    EXPECT_STREQ(static_cast<const char*>(buf), "INSERT INTO t VALUES('it''s',NULL)");
    // %q doubles single quotes and %w double quotes, and neither adds the surrounding quotes as %Q
    // does.
    EXPECT_STREQ(buf.format("'%q' \"%w\"", "a'b", "c\"d"), "'a''b' \"c\"\"d\"");
    // The two spaces before 2.50 are one from the format and one of padding, since %5.2f fills the
    // value up to five characters.
    EXPECT_STREQ(buf.format("%d %5.2f %lld %s %c %%", -3, 2.5, 1LL << 40, "x", 'y'),
                 "-3  2.50 1099511627776 x y %");
    const std::string name = "O'Brien";
    EXPECT_STREQ(buf.format("%Q", name.c_str()), "'O''Brien'");
    // The previous text may be an argument of the next.
    EXPECT_STREQ(buf.format("(%s)", buf.text()), "('O''Brien')");
    buf.clear();
    EXPECT_EQ(buf.text(), nullptr);
}

TEST(CppSQLite3Buffer, FormatsAreCheckedAgainstTheArguments)
{
    using E = CppSQLite3FormatError;
    using CppSQLite3FormatDetail::checkFormatFor;
    // As static assertions these also prove that the checker can run at compile time.
    static_assert(checkFormatFor<const char*>("name=%Q") == E::none);
    static_assert(checkFormatFor<int>("name=%Q") == E::argumentMismatch);

    // The result is computed while the table is built; the format is kept only to name the failing
    // row.
    struct Case {
        const char* format;
        E got;
        E expected;
    };
// The variable arguments are types, not values, and become the template arguments of
// checkFormatFor. The expected result is written first in a row but stored last.
#define FORMAT_CASE(expected, format, ...)                                                         \
    {                                                                                              \
        format, checkFormatFor<__VA_ARGS__>(format), expected                                      \
    }
    // A star takes an int argument of its own, so "%*d|%-*.*s|%p" needs six: two for the first
    // directive, three for the second and one for the last. Sizes must match exactly: %d refuses
    // long long, and %ld refuses int.
    const Case cases[] = {
        FORMAT_CASE(E::none, "%d %i %u %x %X %o %c", int, short, unsigned, char, bool, int, char),
        FORMAT_CASE(E::none, "%ld %lld %lu", long, long long, unsigned long),
        FORMAT_CASE(E::none, "%s %q %Q %w", const char*, char*, char[4], std::nullptr_t),
        FORMAT_CASE(E::none, "%f %.3e %g %E %G", double, float, double, double, double),
        FORMAT_CASE(E::none, "%*d|%-*.*s|%p", int, int, int, int, const char*, void*),
        FORMAT_CASE(E::none, "%+05d %,d %!.15g %#x 100%%", int, int, double, int),
        FORMAT_CASE(E::argumentMismatch, "%d", const char*),
        FORMAT_CASE(E::argumentMismatch, "%d", long long),
        FORMAT_CASE(E::argumentMismatch, "%ld", int),
        FORMAT_CASE(E::argumentMismatch, "%s", int),
        FORMAT_CASE(E::argumentMismatch, "%Q", std::string),
        FORMAT_CASE(E::argumentMismatch, "%s", const unsigned char*),
        FORMAT_CASE(E::argumentMismatch, "%f", int),
        FORMAT_CASE(E::argumentMismatch, "%f", long double),
        FORMAT_CASE(E::argumentMismatch, "%*d", double, int),
        FORMAT_CASE(E::argumentMismatch, "%p", int),
        FORMAT_CASE(E::tooFewArguments, "%s=%Q", const char*),
        FORMAT_CASE(E::tooFewArguments, "%.*s", int),
        FORMAT_CASE(E::tooManyArguments, "%d", int, int),
        FORMAT_CASE(E::tooManyArguments, "no directive", int),
        FORMAT_CASE(E::unknownConversion, "%y", int),
        FORMAT_CASE(E::unknownConversion, "%z", char*),
        FORMAT_CASE(E::unknownConversion, "%n", int*),
        FORMAT_CASE(E::unknownConversion, "%lf", double),
        FORMAT_CASE(E::unknownConversion, "%ls", const char*),
        FORMAT_CASE(E::incompleteDirective, "100%", int),
        FORMAT_CASE(E::incompleteDirective, "%-5", int),
    };
#undef FORMAT_CASE
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.format;
}

// ---------------------------------------------------------------------------
// Binary codec

namespace {

struct Pattern {
    const char* name;
    std::vector<unsigned char> bytes;
};

// The patterns lean on zeros and single quotes, the two bytes that may not appear in encoded text,
// and on the value 1, which the malformed texts below use.
std::vector<Pattern> bytePatterns()
{
    std::vector<Pattern> patterns;
    std::vector<unsigned char> all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<unsigned char>(i));
    patterns.push_back({"every value once", all});
    std::vector<unsigned char> allTwice;
    // Because 7 is odd, i * 7 modulo 256 passes through all values before repeating, so 512 steps
    // give each one twice, in a scattered order.
    for (int i = 0; i < 512; ++i)
        allTwice.push_back(static_cast<unsigned char>((i * 7) & 0xff));
    patterns.push_back({"every value twice", allTwice});
    patterns.push_back({"one zero", {0}});
    patterns.push_back({"many zeros", std::vector<unsigned char>(1000, 0)});
    patterns.push_back({"many quotes", std::vector<unsigned char>(700, '\'')});
    patterns.push_back({"many ones", std::vector<unsigned char>(300, 1)});
    std::vector<unsigned char> mixed;
    for (int i = 0; i < 900; ++i)
        mixed.push_back(static_cast<unsigned char>(i % 3 == 0 ? 0 : i % 3 == 1 ? '\'' : 1));
    patterns.push_back({"zeros, quotes and ones", mixed});
    // The fixed seed makes a failing run repeatable.
    std::mt19937 rng(20240611u);
    std::uniform_int_distribution<int> dist(0, 255);
    std::vector<unsigned char> random;
    for (int i = 0; i < 5000; ++i)
        random.push_back(static_cast<unsigned char>(dist(rng)));
    patterns.push_back({"random bytes", random});
    return patterns;
}

} // namespace

TEST(CppSQLite3Binary, ZeroBytesEncodeToX)
{
    // The filler 9 makes the written bytes visible: "x" and its terminator. The returned length 1
    // leaves the terminator out.
    unsigned char out[4] = {9, 9, 9, 9};
    EXPECT_EQ(sqlite3_encode_binary(nullptr, 0, out), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(out), "x");
    unsigned char decoded[1];
    EXPECT_EQ(sqlite3_decode_binary(out, decoded), 0);

    CppSQLite3Binary bin;
    EXPECT_STREQ(reinterpret_cast<const char*>(bin.getEncoded()), "x");
    EXPECT_EQ(bin.getBinaryLength(), 0);
}

TEST(CppSQLite3Binary, RoundTripsEveryPattern)
{
    for (const Pattern& p : bytePatterns()) {
        SCOPED_TRACE(p.name);
        const int n = static_cast<int>(p.bytes.size());
        // Upper bound for the encoded size, in integer arithmetic: n = 1 gives 3 + 1 = 4, n = 5000
        // gives 3 + 5059 = 5062. The length must stay strictly below it to leave room for the
        // terminator.
        const int bufferLen = 3 + (257 * n) / 254;
        // The 16 spare bytes let a slight overrun fail the length check instead of damaging the
        // heap first.
        std::vector<unsigned char> text(static_cast<size_t>(bufferLen) + 16, 0xaa);
        const int len = sqlite3_encode_binary(p.bytes.data(), n, text.data());
        ASSERT_LT(len, bufferLen);
        EXPECT_EQ(text[static_cast<size_t>(len)], 0);
        const std::string encoded(reinterpret_cast<const char*>(text.data()),
                                  static_cast<size_t>(len));
        // With neither a zero nor a quote inside, the text can stand in an SQL literal as it is.
        EXPECT_EQ(encoded.find('\0'), std::string::npos);
        EXPECT_EQ(encoded.find('\''), std::string::npos);

        std::vector<unsigned char> decoded(p.bytes.size() + 1);
        ASSERT_EQ(sqlite3_decode_binary(text.data(), decoded.data()), n);
        decoded.resize(p.bytes.size());
        EXPECT_EQ(decoded, p.bytes);

        CppSQLite3Binary bin;
        bin.setBinary(p.bytes.data(), n);
        // The encoded text is compared before getBinaryLength, which decodes the object's buffer
        // in place.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bin.getEncoded())), encoded);
        // Decoding in place.
        EXPECT_EQ(bin.getBinaryLength(), n);
        EXPECT_EQ(std::vector<unsigned char>(bin.getBinary(), bin.getBinary() + n), p.bytes);
    }
}

TEST(CppSQLite3Binary, MalformedTextFailsToDecode)
{
    // Here 1 is followed by 4, which is no valid pair; in the next text the end comes right after
    // the 1. Both give -1, while a text holding only the terminator decodes to zero bytes.
    const unsigned char text[] = {'a', 'b', 1, 4, 'c', 0};
    unsigned char out[8];
    EXPECT_EQ(sqlite3_decode_binary(text, out), -1);
    const unsigned char cut[] = {'a', 'b', 1, 0};
    EXPECT_EQ(sqlite3_decode_binary(cut, out), -1);
    const unsigned char empty[] = {0};
    EXPECT_EQ(sqlite3_decode_binary(empty, out), 0);

    CppSQLite3Binary bin;
    // Malformed text is accepted here; the error is raised only when getBinary decodes it.
    bin.setEncoded(text);
    EXPECT_TRUE(failsWith([&] { bin.getBinary(); }, CPPSQLITE_ERROR,
                          "CPPSQLITE_ERROR[1000]: Cannot decode binary"));
}

TEST(CppSQLite3Binary, RoundTripsThroughATextColumn)
{
    CppSQLite3DB db;
    db.open(":memory:");
    db.execDML("CREATE TABLE bin(id INTEGER PRIMARY KEY, data TEXT)");
    std::vector<Pattern> patterns = bytePatterns();
    // Empty data also has to survive the column: it is stored as "x" and must come back with
    // length 0.
    patterns.push_back({"nothing", {}});
    for (const Pattern& p : patterns) {
        SCOPED_TRACE(p.name);
        CppSQLite3Binary in;
        in.setBinary(p.bytes.data(), static_cast<int>(p.bytes.size()));
        CppSQLite3Buffer sql;
        sql.format("INSERT INTO bin(data) VALUES(%Q)",
                   reinterpret_cast<const char*>(in.getEncoded()));
        EXPECT_EQ(db.execDML(sql), 1);

        CppSQLite3Buffer select;
        // Reads back exactly the row just inserted, so earlier patterns in the table do not
        // matter.
        select.format("SELECT data FROM bin WHERE id = %lld", db.lastRowId());
        CppSQLite3Query q = db.execQuery(select);
        ASSERT_FALSE(q.eof());
        CppSQLite3Binary out;
        out.setEncoded(reinterpret_cast<const unsigned char*>(q.getStringField("data")));
        const int n = out.getBinaryLength();
        ASSERT_EQ(n, static_cast<int>(p.bytes.size()));
        EXPECT_EQ(std::vector<unsigned char>(out.getBinary(), out.getBinary() + n), p.bytes);
    }
}
