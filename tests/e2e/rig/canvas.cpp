#include "canvas.h"

#include <fstream>
#include <stdexcept>

namespace pdrig {

namespace {

// Message boxes keep ';' and ',' as separators only when escaped in the file;
// unescaped, they would end or split the "#X msg" line itself.
std::string escape(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == ';' || c == ',')
            out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

// Positions only matter to a human who opens the file: one box per row.
std::string Canvas::position() const { return "10 " + std::to_string(10 + 25 * (count_ % 40)); }

int Canvas::add(const std::string &kind, const std::string &text)
{
    boxes_.push_back("#X " + kind + " " + position() + " " + text + ";");
    return count_++;
}

int Canvas::obj(const std::string &text) { return add("obj", text); }

int Canvas::msg(const std::string &text) { return add("msg", escape(text)); }

int Canvas::subpatch(const std::string &name, const Canvas &inner)
{
    auto lines = inner.body("#N canvas 0 0 600 800 " + name + " 0;");
    boxes_.insert(boxes_.end(), lines.begin(), lines.end());
    boxes_.push_back("#X restore " + position() + " pd " + name + ";");
    return count_++;
}

void Canvas::connect(int from, int outlet, int to, int inlet)
{
    connections_.push_back("#X connect " + std::to_string(from) + " " + std::to_string(outlet) + " " +
                           std::to_string(to) + " " + std::to_string(inlet) + ";");
}

std::vector<std::string> Canvas::body(const std::string &header) const
{
    std::vector<std::string> out{header};
    out.insert(out.end(), boxes_.begin(), boxes_.end());
    out.insert(out.end(), connections_.begin(), connections_.end());
    return out;
}

std::vector<std::string> Canvas::lines() const { return body("#N canvas 0 0 600 800 12;"); }

void write_lines(const std::string &path, const std::vector<std::string> &lines)
{
    std::ofstream file(path);
    for (const auto &line : lines)
        file << line << '\n';
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

}  // namespace pdrig
