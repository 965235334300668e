/*
 * Turns a command line into values the command has bound beforehand, and prints help from the same
 * declarations. Declared options are kept in order; parsing looks each word up among them and
 * either sets a bool or hands the text to the option's reader, which judges it. Words that are no
 * options are collected as operands. Options must be declared before parsing, and results are
 * written as parsing goes, so a refusal leaves the earlier ones in place.
 */
#include "Options.h"

#include <algorithm>

namespace orvex::tool {

Options::Options(std::string command, std::string synopsis, std::string about)
    : command_(std::move(command)), synopsis_(std::move(synopsis)), about_(std::move(about)) {}

namespace {

// Splits at commas without trimming spaces. For "-o,--output" the first comma is at 2, the second
// piece runs from 3 to the end at 11, and start becomes 12, which ends the loop.
std::vector<std::string> SplitNames(const std::string& names) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= names.size()) {
        size_t comma = names.find(',', start);
        if (comma == std::string::npos) comma = names.size();
        out.push_back(names.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

}  // namespace

void Options::Switch(const std::string& names, const std::string& help, bool* into) {
    Option o;
    o.names = SplitNames(names);
    o.help = help;
    // A non-null flag is what marks an option as a switch in Parse. The pointer is kept, so the
    // bool has to outlive the parsing.
    o.flag = into;
    options_.push_back(std::move(o));
}

void Options::Value(const std::string& names, const std::string& valueName, const std::string& help,
                    const std::string& defaultText, std::function<std::string(const std::string&)> read) {
    Option o;
    o.names = SplitNames(names);
    o.valueName = valueName;
    o.help = help;
    o.defaultText = defaultText;
    o.read = std::move(read);
    options_.push_back(std::move(o));
}

// With a name declared twice, the earlier declaration wins. The pointer leads into options_, so
// declaring another option may invalidate it.
const Options::Option* Options::Find(const std::string& name) const {
    for (const Option& o : options_)
        if (std::find(o.names.begin(), o.names.end(), name) != o.names.end()) return &o;
    return nullptr;
}

Options::Outcome Options::Parse(const Args& args) {
    operands_.clear();
    error_.clear();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            // The "--" itself is left out, while the stop at a first operand below keeps the word
            // it stopped at.
            operands_.insert(operands_.end(), args.begin() + long(i) + 1, args.end());
            break;
        }
        // The length test lets an empty argument and a lone "-" through as operands.
        if (a.size() < 2 || a[0] != '-') {
            if (stopAtOperand_) {
                operands_.insert(operands_.end(), args.begin() + long(i), args.end());
                break;
            }
            operands_.push_back(a);
            continue;
        }
        // Help ends parsing at once, so later mistakes go unreported, but an earlier one has
        // already been refused.
        if (a == "--help" || a == "-h") return Outcome::kHelp;
        // `--name=value` holds its value; `-o=x` is not a form anyone types.
        std::string name = a, inlineValue;
        // Kept apart from the text because "--name=" does give a value, an empty one, and must not
        // take the next argument instead.
        bool hasInline = false;
        if (a.rfind("--", 0) == 0) {
            // Only the first equals sign splits, so "--set=a=b" gives the value "a=b".
            if (size_t eq = a.find('='); eq != std::string::npos) {
                name = a.substr(0, eq);
                inlineValue = a.substr(eq + 1);
                hasInline = true;
            }
        }
        const Option* o = Find(name);
        if (o == nullptr) {
            error_ = "unknown option '" + name + "'";
            return Outcome::kRefused;
        }
        if (o->flag != nullptr) {
            if (hasInline) {
                error_ = name + " takes no value";
                return Outcome::kRefused;
            }
            *o->flag = true;
            continue;
        }
        std::string value;
        if (hasInline) {
            value = inlineValue;
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like, even "--" or "--help"; stepping i
            // keeps the loop from reading it again.
            value = args[++i];
        } else {
            error_ = name + " needs " + o->valueName;
            return Outcome::kRefused;
        }
        if (std::string problem = o->read(value); !problem.empty()) {
            error_ = name + " " + problem + " (not '" + value + "')";
            return Outcome::kRefused;
        }
    }
    return Outcome::kRun;
}

std::string Options::Usage() const { return command_ + " [OPTIONS]" + (synopsis_.empty() ? "" : " " + synopsis_); }

std::string Options::Help() const {
    std::string out = "usage: " + Usage() + "\n" + about_ + "\n\noptions:\n";
    std::vector<std::string> left;
    size_t width = 0;
    for (const Option& o : options_) {
        std::string names;
        for (const std::string& n : o.names) names += (names.empty() ? "" : ", ") + n;
        if (!o.valueName.empty()) names += " " + o.valueName;
        width = std::max(width, names.size());
        left.push_back(names);
    }
    left.push_back("-h, --help");
    width = std::max(width, left.back().size());
    // left holds one entry more than options_, the help line, so the last turn must not index
    // options_.
    for (size_t i = 0; i <= options_.size(); ++i) {
        std::string line = "  " + left[i] + std::string(width - left[i].size() + 2, ' ');
        if (i == options_.size()) {
            line += "this list";
        } else {
            line += options_[i].help;
            if (!options_[i].defaultText.empty()) line += " (default " + options_[i].defaultText + ")";
        }
        out += line + "\n";
    }
    return out;
}

}  // namespace orvex::tool
