#pragma once

#include <QString>
#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

namespace kelvo {

// The Ogg and Vorbis libraries, loaded at run time like every codec of the
// broadcaster: each from the program folder, else its "plugins" folder, else
// the system's versioned name. The working folder is never searched, and a
// file of either folder passes the same trust check as a plug-in. Only the
// types come from the headers; every function is bound by name.
class VorbisLibrary
{
public:
    // Throws kelvo::Error "<path> library could not be loaded." naming the
    // file the loader chose (with the reason when the trust check refused
    // it), or the entry point that is missing.
    explicit VorbisLibrary(const QString& programFolder);
    ~VorbisLibrary();
    VorbisLibrary(const VorbisLibrary&) = delete;
    VorbisLibrary& operator=(const VorbisLibrary&) = delete;

    // Where a library of that file name is loaded from for this program folder.
    static QString chooseLibraryPath(const QString& programFolder, const QString& fileName);

    decltype(&::ogg_stream_init) ogg_stream_init = nullptr;
    decltype(&::ogg_stream_clear) ogg_stream_clear = nullptr;
    decltype(&::ogg_stream_packetin) ogg_stream_packetin = nullptr;
    decltype(&::ogg_stream_pageout) ogg_stream_pageout = nullptr;
    decltype(&::ogg_stream_flush) ogg_stream_flush = nullptr;
    decltype(&::ogg_page_eos) ogg_page_eos = nullptr;
    decltype(&::ogg_page_checksum_set) ogg_page_checksum_set = nullptr;

    decltype(&::vorbis_info_init) vorbis_info_init = nullptr;
    decltype(&::vorbis_info_clear) vorbis_info_clear = nullptr;
    decltype(&::vorbis_comment_init) vorbis_comment_init = nullptr;
    decltype(&::vorbis_comment_add_tag) vorbis_comment_add_tag = nullptr;
    decltype(&::vorbis_comment_clear) vorbis_comment_clear = nullptr;
    decltype(&::vorbis_analysis_init) vorbis_analysis_init = nullptr;
    decltype(&::vorbis_block_init) vorbis_block_init = nullptr;
    decltype(&::vorbis_block_clear) vorbis_block_clear = nullptr;
    decltype(&::vorbis_dsp_clear) vorbis_dsp_clear = nullptr;
    decltype(&::vorbis_analysis_headerout) vorbis_analysis_headerout = nullptr;
    decltype(&::vorbis_analysis_buffer) vorbis_analysis_buffer = nullptr;
    decltype(&::vorbis_analysis_wrote) vorbis_analysis_wrote = nullptr;
    decltype(&::vorbis_analysis_blockout) vorbis_analysis_blockout = nullptr;
    decltype(&::vorbis_analysis) vorbis_analysis = nullptr;
    decltype(&::vorbis_bitrate_addblock) vorbis_bitrate_addblock = nullptr;
    decltype(&::vorbis_bitrate_flushpacket) vorbis_bitrate_flushpacket = nullptr;

    decltype(&::vorbis_encode_init_vbr) vorbis_encode_init_vbr = nullptr;
    decltype(&::vorbis_encode_init) vorbis_encode_init = nullptr;

private:
    void* open(const QString& programFolder, const QString& fileName);
    void unload();
    template <typename Function> void bind(void* library, Function& entry, const char* name);

    void* m_ogg = nullptr;
    void* m_vorbis = nullptr;
    void* m_vorbisEnc = nullptr;
    void* m_vorbisFile = nullptr;
};

} // namespace kelvo
