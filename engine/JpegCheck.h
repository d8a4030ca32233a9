#ifndef QUORIN_JPEGCHECK_H
#define QUORIN_JPEGCHECK_H

#include <cstddef>
#include <string>

// What libjpeg itself says of a JPEG's data when it reads all of it. The
// image library decodes a JPEG through libjpeg but takes its warnings for
// nothing, so a file with spoilt bytes, restart markers out of order or a
// scan cut short would come out as a picture with grey or smeared blocks.
// This reads every scan once more with libjpeg, at an eighth of the size
// (every code of the scans is still decoded, the transform is the
// cheapest), and gives the first report of damaged or missing data in
// libjpeg's own words, the ones djpeg prints: "Corrupt JPEG data: ...",
// "Premature end of JPEG file", and the inconsistent scan parameters. The
// markers of an ICC colour profile are checked too, as djpeg -icc does.
// Other warnings (an unknown JFIF revision, say) are no damage.
class JpegCheck {
public:
    // Empty when libjpeg reads the data to its end without a report of
    // damage; otherwise the reason, e.g.
    // the JPEG picture is damaged (libjpeg: "Corrupt JPEG data: bad Huffman code")
    static std::string problem(const unsigned char* bytes, size_t size);
};

#endif
