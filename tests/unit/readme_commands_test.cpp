// The README's list of client commands against the option table: every option
// listed once, each with the argument counts that the option chain accepts.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "command_table.h"

using namespace __rigman_detail__;

namespace {

const int kMaxArgc = 40;  // beyond every option's range; "a or more" is tested up to here

// The argument counts (argc: program and option counted) that a usage line's
// words allow: WORD, WORD{n}, WORD{a,b}, WORD{a,}, and [words] taken whole or left out.
std::vector<bool> counts_of(const std::string& words) {
    std::vector<bool> argc(kMaxArgc + 1, false);
    argc[2] = true;
    auto add = [&](int lo, int hi) {
        std::vector<bool> next(kMaxArgc + 1, false);
        for (int a = 0; a <= kMaxArgc; ++a)
            for (int k = lo; argc[a] && k <= hi && a + k <= kMaxArgc; ++k) next[a + k] = true;
        argc = next;
    };
    static const std::regex item(R"(\[([^\]]*)\]|(\S+))");
    static const std::regex repeat(R"(.*\{(\d+)(,(\d*))?\})");
    for (std::sregex_iterator it(words.begin(), words.end(), item), end; it != end; ++it) {
        if ((*it)[1].matched) {
            std::istringstream group((*it)[1].str());
            int n = 0;
            for (std::string w; group >> w;) ++n;
            std::vector<bool> without = argc;
            add(n, n);
            for (int a = 0; a <= kMaxArgc; ++a) argc[a] = argc[a] || without[a];
            continue;
        }
        std::smatch m;
        std::string word = (*it)[2].str();
        if (!std::regex_match(word, m, repeat)) {
            add(1, 1);
            continue;
        }
        int lo = std::stoi(m[1].str());
        int hi = !m[2].matched ? lo : m[3].str().empty() ? kMaxArgc : std::stoi(m[3].str());
        add(lo, hi);
    }
    return argc;
}

TEST(ReadmeCommands, ListEveryOptionWithTheArgumentCountsItAccepts) {
    std::ifstream readme(RIGMAN_SOURCE_DIR "/README.md");
    ASSERT_TRUE(readme.is_open());
    std::map<std::string, std::string> listed;  // option -> its words
    const std::string head = "    rigman --";
    for (std::string line; std::getline(readme, line);) {
        if (line.compare(0, head.size(), head) != 0) continue;
        std::string usage = line.substr(head.size() - 2);
        std::string option = usage.substr(0, usage.find(' '));
        EXPECT_TRUE(listed.emplace(option, usage.substr(option.size())).second) << option << " listed twice";
    }
    for (const command_row& row : command_table()) {
        if (!row.option) continue;
        auto it = listed.find(row.option);
        if (it == listed.end()) {
            ADD_FAILURE() << row.option << " is not in the README";
            continue;
        }
        std::vector<bool> counts = counts_of(it->second);
        for (int argc = 2; argc <= kMaxArgc; ++argc)
            EXPECT_EQ(row.argc.accepts(argc), counts[argc]) << row.option << " with argc " << argc;
        listed.erase(it);
    }
    for (const auto& extra : listed) ADD_FAILURE() << extra.first << " is in the README but not a command";
}

}  // namespace
