/*
 * Checks the table that TalentChecker::getVerdictPhrases returns: its size, a few entries at fixed
 * places, that each call hands back the same object, and that every entry is non-empty printable
 * ASCII, unique, and at most three lines long.
 */
#include "analysis/TalentChecker.h"

#include <gtest/gtest.h>

namespace
{
TEST (VerdictPhrasesTest, TableHoldsTheEightyOnePhrasesInOrder)
{
    const auto& phrases = TalentChecker::getVerdictPhrases();

    ASSERT_EQ (phrases.size(), 81);
    EXPECT_EQ (phrases[0], "Tu as bcp de Talent");
    EXPECT_EQ (phrases[1], "Aucun Talent");
    EXPECT_EQ (phrases[19], "Tout le monde sait\nque c'est nul mais\npersonne ne le dit");
    EXPECT_EQ (phrases[80], "Supprime");
    EXPECT_EQ (&phrases, &TalentChecker::getVerdictPhrases());
}

TEST (VerdictPhrasesTest, PlainAsciiWithAtMostThreeLines)
{
    const auto& phrases = TalentChecker::getVerdictPhrases();
    int lineCounts[4] {};

    for (int i = 0; i < phrases.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& phrase = phrases[i];
        EXPECT_TRUE (phrase.isNotEmpty());

        for (auto c : phrase)
            EXPECT_TRUE (c == '\n' || (c >= 0x20 && c < 0x7f)) << (int) c;

        // Newlines are counted as the length lost by removing them; lines are one more, so two
        // breaks land in lineCounts[3].
        const auto breaks = phrase.length() - phrase.removeCharacters ("\n").length();
        ASSERT_LE (breaks, 2);
        ++lineCounts[breaks + 1];

        if (breaks == 2)
        {
            // Entry 19 is the only three-line phrase.
            EXPECT_EQ (i, 19);
        }

        // Every phrase differs, or the deck could not tell a repeat from a new card.
        EXPECT_EQ (phrases.indexOf (phrase), i);
    }

    // 28 + 52 + 1 = 81, so every entry is counted once.
    EXPECT_EQ (lineCounts[1], 28);
    EXPECT_EQ (lineCounts[2], 52);
    EXPECT_EQ (lineCounts[3], 1);
}
} // namespace
