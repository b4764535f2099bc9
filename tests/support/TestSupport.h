#pragma once
// Small helpers shared by the test executables.
#include <string>

namespace qvtest {

// A fresh folder under the system's temporary folder, removed with its content
// when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Whole content of a file as bytes; empty when it cannot be read.
std::string readFile(const std::string& path);
// Writes bytes to a file, replacing it; false on failure.
bool writeFile(const std::string& path, const std::string& bytes);

// Runs a program with arguments (no shell), feeding `input` on its standard
// input; returns its exit status and fills `output` with its standard output.
int runProgram(const std::string& program, const std::initializer_list<std::string>& args,
               const std::string& input, std::string& output);

// A loopback TCP port nobody listens on now. A server binds it a moment
// later; a clash with another program shows as the server's early exit.
// 0 when none could be found.
int freeLoopbackPort();

} // namespace qvtest
