#include <gtest/gtest.h>

#include "profiles/version.h"
#include "run_cli.h"

namespace tavelin {
namespace {

// --version answers alone, though every other use needs a subcommand.
TEST(VersionOption, PrintsTheProgramAndItsVersion) {
    auto run = testing::RunTavelin({"--version"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, std::string("tavelin-cli ") + kVersion + "\n");
    EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace tavelin
