// A folder of a test's own for the files of a program run as a child process,
// removed with what is in it; its temporary files can go there too.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "tests/child_process.hpp"

namespace vesk::test {

class Program_Folder {
 public:
  Program_Folder() {
    namespace fs = std::filesystem;
    for (int i = 0; path_.empty(); ++i) {
      fs::path candidate =
          fs::temp_directory_path() /
          ("vesk_program_files_" + std::to_string(std::rand()) + std::to_string(i));
      std::error_code error;
      if (fs::create_directory(candidate, error)) path_ = fs::canonical(candidate).string();
    }
  }
  ~Program_Folder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  Program_Folder(const Program_Folder&) = delete;
  Program_Folder& operator=(const Program_Folder&) = delete;

  const std::string& Path() const { return path_; }

  // Every file in it, with its bytes.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      std::string& bytes = files[entry.path().filename().string()];
      // A link's target may be a device without end.
      if (entry.is_symlink()) {
        bytes = "(link)";
        continue;
      }
      if (std::FILE* file = std::fopen(entry.path().string().c_str(), "rb")) {
        for (int c; (c = std::fgetc(file)) != EOF;) bytes += static_cast<char>(c);
        std::fclose(file);
      }
    }
    return files;
  }

  // A child run with these options makes its temporary files here.
  void Hold_Temporary_Files(Child_Options& options) const {
    for (const char* variable : {"TMPDIR", "TMP", "TEMP"})
      options.Environment.push_back({variable, path_});
  }

 private:
  std::string path_;
};

}  // namespace vesk::test
