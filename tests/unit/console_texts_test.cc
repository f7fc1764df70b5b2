/*
 * Compares the monitor's console lines with their exact text, line feeds included, so that a
 * changed wording shows up here.
 */
#include "run/console_texts.h"

#include <gtest/gtest.h>

namespace ombrilo {
namespace {

TEST(ConsoleTexts, ResultLines) {
  EXPECT_EQ(passLine("09:05:01", 23), "[09:05:01] PASS: 23ms\n");
  EXPECT_EQ(passLine("09:05:01", 0), "[09:05:01] PASS: 0ms\n");
  EXPECT_EQ(passLine("09:05:01", 12345678), "[09:05:01] PASS: 12345678ms\n");
  EXPECT_EQ(failLine("23:59:59"), "[23:59:59] FAIL / 超时 ❌\n");
}

TEST(ConsoleTexts, PromptEndsWithoutNewlineAndHeaderPrintsTargetLiterally) {
  EXPECT_EQ(promptText(), "Input Target (Default 223.5.5.5):\n监控目标 (回车默认 223.5.5.5): ");
  // The conversion specifiers come back unchanged, which shows that the target is not taken as a
  // format.
  EXPECT_EQ(monitoringHeader("%s%n"),
            "\n>>> Monitoring: %s%n\n>>> Press Ctrl+C to Stop. \n"
            "----------------------------------------------------\n");
}

}  // namespace
}  // namespace ombrilo
