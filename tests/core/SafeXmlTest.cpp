#include <gtest/gtest.h>

#include "core/SafeXml.h"

TEST (SafeXml, DeeplyNestedDocumentsAreRefusedInsteadOfCrashing)
{
    EXPECT_EQ (SafeXml::nestingDepth ("<?xml version=\"1.0\"?><!-- c --><A><B x=\"1\"/><C><D/></C></A>"), 3);
    EXPECT_NE (SafeXml::parse (juce::String ("<A><B/></A>")), nullptr);

    const auto deepButFine = juce::String::repeatedString ("<x>", 200) + juce::String::repeatedString ("</x>", 200);
    EXPECT_NE (SafeXml::parse (deepButFine), nullptr);

    const auto hostile = juce::String::repeatedString ("<x>", 5 * 1000 * 1000);
    EXPECT_EQ (SafeXml::parse (hostile), nullptr);
}
