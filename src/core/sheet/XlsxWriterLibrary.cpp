#include "core/sheet/XlsxWriterLibrary.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <string>

#ifndef VUZAZO_XLSXWRITER_LIBRARY
#define VUZAZO_XLSXWRITER_LIBRARY "libxlsxwriter.so.4"
#endif

// AddressSanitizer refuses RTLD_DEEPBIND (its interceptors must be found first). A link namespace of the
// library's own isolates its minizip just as well, so a sanitizer build loads it there instead.
#if defined(__SANITIZE_ADDRESS__)
#define VUZAZO_OWN_NAMESPACE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VUZAZO_OWN_NAMESPACE 1
#endif
#endif

namespace {

XlsxWriterLibrary g_library;
QString g_error;
std::once_flag g_once;

template <typename F> bool resolve(void* handle, const char* name, F* target)
{
    *target = reinterpret_cast<F>(dlsym(handle, name));
    return *target != nullptr;
}

void load()
{
    void* handle = nullptr;
    for (const char* name : {VUZAZO_XLSXWRITER_LIBRARY, "libxlsxwriter.so"}) {
#ifdef VUZAZO_OWN_NAMESPACE
        handle = dlmopen(LM_ID_NEWLM, name, RTLD_NOW | RTLD_LOCAL);
#else
        handle = dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
#endif
        if (handle)
            break;
    }
#ifdef VUZAZO_OWN_NAMESPACE
    // The C library of the namespace keeps the environment array the process started with, which our own
    // setenv() frees when it grows ours; the library asks for TMPDIR when it makes a sheet. It gets an
    // environment of its own that never moves, holding only that.
    if (handle)
        if (auto* theirs = static_cast<char***>(dlsym(handle, "environ"))) {
            static std::string tmpdir = "TMPDIR=" + std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
            static char* own[] = {tmpdir.data(), nullptr};
            *theirs = own;
        }
#endif
    if (!handle) {
        g_error = QStringLiteral("电子表格写入库 libxlsxwriter 不能加载: %1").arg(QString::fromLocal8Bit(dlerror()));
        return;
    }
    XlsxWriterLibrary lib;
    const bool ok = resolve(handle, "workbook_new_opt", &lib.workbook_new_opt) &&
                    resolve(handle, "workbook_add_worksheet", &lib.workbook_add_worksheet) &&
                    resolve(handle, "workbook_add_format", &lib.workbook_add_format) &&
                    resolve(handle, "workbook_close", &lib.workbook_close) &&
                    resolve(handle, "format_set_num_format", &lib.format_set_num_format) &&
                    resolve(handle, "worksheet_write_string", &lib.worksheet_write_string) &&
                    resolve(handle, "worksheet_write_number", &lib.worksheet_write_number) &&
                    resolve(handle, "worksheet_write_blank", &lib.worksheet_write_blank) &&
                    resolve(handle, "worksheet_set_column", &lib.worksheet_set_column) &&
                    resolve(handle, "lxw_strerror", &lib.lxw_strerror);
    if (!ok) {
        g_error = QStringLiteral("电子表格写入库 libxlsxwriter 版本不符");
        dlclose(handle);
        return;
    }
    g_library = lib; // the library stays loaded for the life of the process
}

} // namespace

const XlsxWriterLibrary* XlsxWriterLibrary::get(QString* error)
{
    std::call_once(g_once, load);
    if (!g_library.workbook_new_opt) {
        if (error)
            *error = g_error;
        return nullptr;
    }
    return &g_library;
}
