#pragma once
// The process's drawing file: pictures presented with a file name are
// appended to one text file, opened (and emptied) by the first such picture.

#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>

class WriteQCircuitTextFile {
public:
    // The one writer of the process, opened on the first name asked for; a
    // later call naming another file gets a warning and the same writer.
    static WriteQCircuitTextFile& get_instance(const std::string& file_name);

    // Appends a picture, after a separator line closing the previous one.
    // A file that cannot be written gets an error line and keeps the count.
    void write(const std::string& text);

    std::uint32_t count() const { return m_count; }

    WriteQCircuitTextFile(const WriteQCircuitTextFile&) = delete;
    WriteQCircuitTextFile& operator=(const WriteQCircuitTextFile&) = delete;

private:
    explicit WriteQCircuitTextFile(const std::string& file_name);

    std::ofstream m_out;
    std::uint32_t m_count = 0;
    std::string m_file_name;
    std::mutex m_mutex;
};
