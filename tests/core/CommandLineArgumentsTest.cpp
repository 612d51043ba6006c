/*
 * Feeds a mixed argument list to CommandLineArguments and checks its three results: the accepted
 * arguments, the refused ones, and the argv rebuilt for JUCE.
 */
#include <gtest/gtest.h>

#include "core/CommandLineArguments.h"

#include <string>
#include <vector>

TEST (CommandLineArguments, ArgumentsThatAreNotUtf8NeverReachJuce)
{
    std::vector<std::string> given = {
        "Quintara",
        "/music/\xf0\x80\x81\x81.qnt",         // overlong "A", which JUCE's own check accepts
        "/music/Beethoven \xc3\xa9t\xc3\xa9.qnt",
        "/music/\xed\xa0\x80.qntl",            // an encoded surrogate
        "--demo-piece=/opt/demo.qnt",
        "relative/list.qntl",
        "\xc0\xaf",                            // "/" in two bytes
    };
    // These pointers lead into the strings of the vector above, which must stay alive and
    // unchanged while argv is used. The closing null is not counted in the size passed on.
    std::vector<char*> argv;
    for (auto& arg : given)
        argv.push_back (arg.data());
    argv.push_back (nullptr);

    CommandLineArguments arguments ((int) given.size(), argv.data());

    const auto cwd = juce::File::getCurrentWorkingDirectory().getFullPathName();
    // Of seven entries, one is the program's name and three are refused, which leaves three. The
    // relative path is made absolute here but stays as given in argv.
    EXPECT_EQ (arguments.getArguments(),
               juce::StringArray (juce::String::fromUTF8 ("/music/Beethoven \xc3\xa9t\xc3\xa9.qnt"),
                                  juce::String ("--demo-piece=/opt/demo.qnt"), cwd + "/relative/list.qntl"));
    ASSERT_EQ (arguments.getRefused().size(), 3);
    EXPECT_TRUE (arguments.getRefused()[0].contains ("argument 1"));

    // JUCE's argv keeps the program's name and the accepted arguments, in order.
    ASSERT_EQ (arguments.getArgc(), 4);
    EXPECT_STREQ (arguments.getArgv()[0], "Quintara");
    EXPECT_STREQ (arguments.getArgv()[1], given[2].c_str());
    EXPECT_STREQ (arguments.getArgv()[2], given[4].c_str());
    EXPECT_STREQ (arguments.getArgv()[3], given[5].c_str());
    EXPECT_EQ (arguments.getArgv()[4], nullptr);
}
