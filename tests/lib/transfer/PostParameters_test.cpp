#include "PostParameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(PostParameter, TextValueLosesTrailingWhiteSpaceOnlyAndIsSentAsUtf8)
{
    CPostParameter field("name", wxString::FromUTF8("  Jürgen \t\r\n "));
    EXPECT_EQ("name", field.name);
    EXPECT_EQ(wxString::FromUTF8("  Jürgen"), field.textValue);
    EXPECT_EQ("  J\xC3\xBCrgen", field.bytes);
    EXPECT_FALSE(field.binary);
}

struct BinaryCase {
    std::string value;
};

class PostParameterBinary : public testing::TestWithParam<BinaryCase> {};

TEST_P(PostParameterBinary, KeptByteForByte)
{
    const std::string value = GetParam().value;
    CPostParameter field("message", value);
    EXPECT_EQ(value, field.bytes);
    EXPECT_TRUE(field.binary);
    EXPECT_TRUE(field.textValue.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, PostParameterBinary,
                         testing::Values(BinaryCase{""}, BinaryCase{"{\"a\":1}\n"},
                                         BinaryCase{"data \t\n"}, BinaryCase{" \t\n"},
                                         BinaryCase{"line\r"},
                                         BinaryCase{std::string("a\0b\xff ", 5)}));

TEST(PostParameter, SettingTextOnABinaryFieldMakesItText)
{
    CPostParameter field("f", std::string("\x01\x02", 2));
    field.SetParameterValue(wxString("plain "));
    EXPECT_FALSE(field.binary);
    EXPECT_EQ("plain", field.textValue);
    EXPECT_EQ("plain", field.bytes);

    CPostParameter other("g", wxString("text"));
    other.SetParameterValue(std::string("raw"));
    EXPECT_TRUE(other.binary);
    EXPECT_EQ("raw", other.bytes);
    EXPECT_EQ("text", other.textValue) << "the text value is left as it was";

    CPostParameter target("keep-name", wxString("x"));
    target.SetParameterValue(other);
    EXPECT_EQ("keep-name", target.name);
    EXPECT_TRUE(target.binary);
    EXPECT_EQ("raw", target.bytes);
}

TEST(PostParametersList, OneEntryPerNameInNameOrder)
{
    CPostParametersList list;
    EXPECT_TRUE(list.AddParameter(CPostParameter("zeta", wxString("1"))));
    EXPECT_TRUE(list.AddParameter("message", std::string("first")));
    EXPECT_TRUE(list.AddParameter(CPostParameter("Message", wxString("other case"))));
    EXPECT_TRUE(list.AddParameter("message", std::string("second")));

    ASSERT_EQ(3u, list.size());
    std::vector<wxString> names;
    for (const auto& [name, field] : list)
        names.push_back(name);
    EXPECT_EQ((std::vector<wxString>{"Message", "message", "zeta"}), names);
    ASSERT_NE(nullptr, list.Find("message"));
    EXPECT_EQ("second", list.Find("message")->bytes);
    EXPECT_EQ(nullptr, list.Find("absent"));

    CPostParametersList copy(list);
    list.Release();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(3u, copy.size());
    EXPECT_EQ("other case", copy.Find("Message")->bytes);
}
