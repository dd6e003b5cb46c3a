// Pd patch text, built object by object.
//
// A patch file is a list of lines: one "#X obj" or "#X msg" per box, in the
// order that gives each box its index, then "#X connect" lines that refer to
// those indices.  A subpatch is a nested canvas that counts as one box of its
// parent.  Canvas keeps the indices so that tests connect boxes by the value
// that obj() and msg() returned instead of by counting lines.
#pragma once

#include <string>
#include <vector>

namespace pdrig {

class Canvas {
public:
    // Adds an object box ("tabplay~ in", "ondavi~ saw 440") and returns its index.
    int obj(const std::string &text);
    // Adds a message box and returns its index.  ';' and ',' are escaped as a
    // patch file needs them, so "; pd quit" is the box that sends "quit" to pd.
    int msg(const std::string &text);
    // Adds a subpatch [pd name] holding inner's boxes and returns its index.
    int subpatch(const std::string &name, const Canvas &inner);
    void connect(int from, int outlet, int to, int inlet);

    // The canvas as the lines of a top-level patch file.
    std::vector<std::string> lines() const;
    int size() const { return count_; }

private:
    int add(const std::string &kind, const std::string &text);
    std::string position() const;
    // The "#N canvas" header, the boxes and the connections.
    std::vector<std::string> body(const std::string &header) const;

    std::vector<std::string> boxes_;
    std::vector<std::string> connections_;
    int count_ = 0;
};

// Writes lines to a file, one per line.
void write_lines(const std::string &path, const std::vector<std::string> &lines);

}  // namespace pdrig
