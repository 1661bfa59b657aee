#pragma once
// A scratch folder that is the current directory for the life of the object, as
// the program expects its installation folder to be.
#include <string>

class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string read(const std::string& name) const;
    void write(const std::string& name, const std::string& text) const;

private:
    std::string path_;
    std::string previous_;
};
