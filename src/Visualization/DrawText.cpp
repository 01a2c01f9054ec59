/*
 * Keeps one writer for circuit drawings for the whole process. The file named on the first
 * get_instance call is opened, truncated and used by every later call; a call that names another
 * file only gets a warning. write serialises its callers with a mutex and counts only the texts
 * that reach the stream.
 */
#include "Visualization/DrawText.h"

#include <fmt/format.h>

#include "Utils/ErrorReport.h"

WriteQCircuitTextFile::WriteQCircuitTextFile(const std::string& file_name)
    : m_out(file_name, std::ios_base::out | std::ios_base::binary), m_file_name(file_name) {}

WriteQCircuitTextFile& WriteQCircuitTextFile::get_instance(const std::string& file_name) {
    static WriteQCircuitTextFile _instance(file_name);
    if (file_name != _instance.m_file_name)
        Vexil3::write_error_line(__FILE__, __LINE__, "get_instance",
                                 fmt::format("Warning: drawings go to the output file {}, not to {}",
                                             _instance.m_file_name, file_name));
    return _instance;
}

void WriteQCircuitTextFile::write(const std::string& text) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_out.is_open()) {
        Vexil3::write_error_line(__FILE__, __LINE__, "write", "Can NOT open the output file: " + m_file_name);
        return;
    }
    // The second write puts a QCircuit_0 END marker first, so each marker closes the text before
    // it.
    if (m_count != 0)
        m_out << "\n\n\n//-----------------------  QCircuit_" << m_count - 1 << " END -----------------------\n\n\n";
    m_out << text << std::endl;
    if (!m_out) {
        Vexil3::write_error_line(__FILE__, __LINE__, "write", "Can NOT write the output file: " + m_file_name);
        m_out.clear();
        return;
    }
    ++m_count;
}
