// The options of one orvex command: each declared once with its help text
// and default, read as `--name value` or `--name=value` alike, and listed by
// `--help`. Words that are not options (and everything after `--`) are the
// command's operands; a lone `-` is an operand too (standard output or
// input, for commands that take it).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Commands.h"

namespace orvex::tool {

class Options {
public:
    // `command` is the name shown in messages ("orvex render"); `synopsis`
    // the operands as help shows them ("[MODEL...] -o OUT").
    Options(std::string command, std::string synopsis, std::string about);

    // An option without a value.
    void Switch(const std::string& names, const std::string& help, bool* into);
    // An option with a value: `read` takes the text and answers "" when it is
    // sound, otherwise what a sound one looks like ("needs WxH, ...").
    // `names` may give a short form first: "-o,--output".
    void Value(const std::string& names, const std::string& valueName, const std::string& help,
               const std::string& defaultText, std::function<std::string(const std::string&)> read);

    // Options stand only before the first operand: it and all after it are
    // operands (a script and its own arguments).
    void StopAtFirstOperand() { stopAtOperand_ = true; }

    enum class Outcome { kRun, kHelp, kRefused };
    // Reads the arguments. kRefused leaves the reason in Error();
    // kHelp means --help (or -h) was given.
    Outcome Parse(const Args& args);

    const std::vector<std::string>& Operands() const { return operands_; }
    const std::string& Error() const { return error_; }
    // Every option with its value, default and help, one a line.
    std::string Help() const;
    std::string Usage() const;

private:
    struct Option {
        std::vector<std::string> names;
        std::string valueName, help, defaultText;
        bool* flag = nullptr;
        std::function<std::string(const std::string&)> read;
    };
    const Option* Find(const std::string& name) const;

    std::string command_, synopsis_, about_;
    std::vector<Option> options_;
    std::vector<std::string> operands_;
    std::string error_;
    bool stopAtOperand_ = false;
};

}  // namespace orvex::tool
