#include "JpegCheck.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <cstdio>
#include <cstddef>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// libjpeg's error manager with a way out and the first report kept, and
// the decompressor, which outlives the frame that longjmp leaves.
struct Reports {
    jpeg_error_mgr manager;
    jpeg_decompress_struct info;
    std::jmp_buf exit;
    bool damaged;
    char message[JMSG_LENGTH_MAX];
};

bool reportsDamage(int code)
{
    switch (code) {
    case JWRN_EXTRANEOUS_DATA:   // bytes between entropy-coded data and a marker
    case JWRN_HIT_MARKER:        // a scan ended before its last unit
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:       // a restart marker out of its order
    case JWRN_JPEG_EOF:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_BOGUS_ICC:         // an ICC profile's markers out of their sequence
        return true;
    default:
        return false;
    }
}

void fail(j_common_ptr info)
{
    Reports* reports = reinterpret_cast<Reports*>(info->err);
    info->err->format_message(info, reports->message);
    std::longjmp(reports->exit, 1);
}

// Warnings come with a negative level, traces with a positive one; the
// first damage ends the reading.
void emit(j_common_ptr info, int level)
{
    if (level >= 0 || !reportsDamage(info->err->msg_code))
        return;
    Reports* reports = reinterpret_cast<Reports*>(info->err);
    reports->damaged = true;
    info->err->format_message(info, reports->message);
    std::longjmp(reports->exit, 1);
}

void silent(j_common_ptr)
{
}

// Reads the whole picture; false when libjpeg stopped (reports says why).
// Only plain data lives here, as longjmp leaves this frame.
bool readAll(const unsigned char* bytes, size_t size, Reports& reports)
{
    jpeg_decompress_struct& info = reports.info;
    info.err = jpeg_std_error(&reports.manager);
    reports.manager.error_exit = fail;
    reports.manager.emit_message = emit;
    reports.manager.output_message = silent;
    if (setjmp(reports.exit)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, const_cast<unsigned char*>(bytes), static_cast<unsigned long>(size));
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    info.do_block_smoothing = FALSE;
    jpeg_start_decompress(&info);
    JSAMPARRAY row = info.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                            info.output_width * info.output_components, 1);
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, row, 1);
    // The colour profile's markers, which libjpeg checks only when asked
    // for the profile (as djpeg -icc does, at this point); it warns before
    // it allocates.
    JOCTET* profile = nullptr;
    unsigned int profileSize = 0;
    if (jpeg_read_icc_profile(&info, &profile, &profileSize))
        std::free(profile);
    // The end marker, and whatever lies between the last scan and it.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}

std::string JpegCheck::problem(const unsigned char* bytes, size_t size)
{
    Reports reports;
    reports.damaged = false;
    reports.message[0] = '\0';
    if (readAll(bytes, size, reports))
        return std::string();
    const std::string said = std::string("(libjpeg: \"") + reports.message + "\")";
    if (reports.damaged)
        return "the JPEG picture is damaged " + said;
    return "the JPEG picture cannot be decoded " + said;
}
