/*
 * Loads the Ogg and Vorbis shared libraries at run time and fills the public function-pointer
 * members with their entry points. The constructor picks each file with chooseLibraryPath and
 * opens it through open: a bare name goes straight to dlopen, while a file of the program's
 * folders passes the trust check first. It then binds every pointer with bind. Any failure unloads
 * what was already opened and rethrows, so an object exists only with all its pointers set; unload
 * is shared by that failure path and the destructor.
 */
#include "broadcaster/engine/ogg/VorbisLibrary.h"

#include "broadcaster/plugins/TrustedLibraryFile.h"
#include "platform/core/Error.h"

#include <QFileInfo>
#include <dlfcn.h>
#include <optional>

namespace kelvo {

VorbisLibrary::VorbisLibrary(const QString& programFolder)
{
    // A constructor that throws never runs the destructor, so this catch is what closes the
    // libraries already opened before the error leaves.
    try {
        // In dependency order, so a library of the program folder serves the
        // ones loaded after it.
        m_ogg = open(programFolder, QStringLiteral("libogg.so.0"));
        m_vorbis = open(programFolder, QStringLiteral("libvorbis.so.0"));
        m_vorbisFile = open(programFolder, QStringLiteral("libvorbisfile.so.3"));
        m_vorbisEnc = open(programFolder, QStringLiteral("libvorbisenc.so.2"));

        // Each pointer is bound from the library that defines it, and a null from dlsym throws, so
        // after construction none of the header's pointer members is left null.
        bind(m_ogg, ogg_stream_init, "ogg_stream_init");
        bind(m_ogg, ogg_stream_clear, "ogg_stream_clear");
        bind(m_ogg, ogg_stream_packetin, "ogg_stream_packetin");
        bind(m_ogg, ogg_stream_pageout, "ogg_stream_pageout");
        bind(m_ogg, ogg_stream_flush, "ogg_stream_flush");
        bind(m_ogg, ogg_page_eos, "ogg_page_eos");
        bind(m_ogg, ogg_page_checksum_set, "ogg_page_checksum_set");

        bind(m_vorbis, vorbis_info_init, "vorbis_info_init");
        bind(m_vorbis, vorbis_info_clear, "vorbis_info_clear");
        bind(m_vorbis, vorbis_comment_init, "vorbis_comment_init");
        bind(m_vorbis, vorbis_comment_add_tag, "vorbis_comment_add_tag");
        bind(m_vorbis, vorbis_comment_clear, "vorbis_comment_clear");
        bind(m_vorbis, vorbis_analysis_init, "vorbis_analysis_init");
        bind(m_vorbis, vorbis_block_init, "vorbis_block_init");
        bind(m_vorbis, vorbis_block_clear, "vorbis_block_clear");
        bind(m_vorbis, vorbis_dsp_clear, "vorbis_dsp_clear");
        bind(m_vorbis, vorbis_analysis_headerout, "vorbis_analysis_headerout");
        bind(m_vorbis, vorbis_analysis_buffer, "vorbis_analysis_buffer");
        bind(m_vorbis, vorbis_analysis_wrote, "vorbis_analysis_wrote");
        bind(m_vorbis, vorbis_analysis_blockout, "vorbis_analysis_blockout");
        bind(m_vorbis, vorbis_analysis, "vorbis_analysis");
        bind(m_vorbis, vorbis_bitrate_addblock, "vorbis_bitrate_addblock");
        bind(m_vorbis, vorbis_bitrate_flushpacket, "vorbis_bitrate_flushpacket");

        bind(m_vorbisEnc, vorbis_encode_init_vbr, "vorbis_encode_init_vbr");
        bind(m_vorbisEnc, vorbis_encode_init, "vorbis_encode_init");
    } catch (...) {
        unload();
        throw;
    }
}

VorbisLibrary::~VorbisLibrary()
{
    unload();
}

void VorbisLibrary::unload()
{
    // Closes in the reverse of the opening order, so a library is closed before those it depends
    // on; nulling each handle makes a second call do nothing.
    for (void** library : {&m_vorbisEnc, &m_vorbisFile, &m_vorbis, &m_ogg}) {
        if (*library)
            ::dlclose(*library);
        *library = nullptr;
    }
}

QString VorbisLibrary::chooseLibraryPath(const QString& programFolder, const QString& fileName)
{
    // An empty program folder skips both folders, which the tests use to get the system's
    // libraries. Example: folder /opt/p and libogg.so.0 try /opt/p/libogg.so.0, then
    // /opt/p/plugins/libogg.so.0, then the bare name.
    if (!programFolder.isEmpty()) {
        for (const QString& folder : {programFolder, programFolder + QStringLiteral("/plugins")}) {
            const QString path = folder + QLatin1Char('/') + fileName;
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    // A bare name: the system's library folders only.
    return fileName;
}

void* VorbisLibrary::open(const QString& programFolder, const QString& fileName)
{
    const QString path = chooseLibraryPath(programFolder, fileName);
    const QString failed = path + QStringLiteral(" library could not be loaded.");
    // A bare name: the system's library search, which only root can change.
    if (path == fileName) {
        // RTLD_NOW resolves every symbol at load, so a library with a missing dependency fails
        // here rather than at a later call; RTLD_LOCAL keeps its symbols out of the global
        // namespace.
        void* library = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!library)
            throw Error(failed);
        return library;
    }
    // The optional lets the file be built inside the try, so only the trust check's refusal is
    // caught and reworded, while the file object stays usable after the block.
    std::optional<TrustedLibraryFile> file;
    try {
        file.emplace(path);
    } catch (const Error& refusal) {
        throw Error(failed + QStringLiteral(" The file is not trusted: %1.").arg(refusal.text()));
    }
    QString loaderError;
    void* library = file->load(loaderError);
    // A load failure gives the same text as a bare-name failure, naming the chosen path; the tests
    // match on that text.
    if (!library)
        throw Error(failed);
    return library;
}

template <typename Function>
void VorbisLibrary::bind(void* library, Function& entry, const char* name)
{
    // dlsym returns void*, cast to the member's exact pointer type so every call through it is
    // checked against the header's prototype.
    entry = reinterpret_cast<Function>(::dlsym(library, name));
    if (!entry)
        throw Error(QStringLiteral("%1: entry point missing in the Vorbis libraries.")
                        .arg(QString::fromLatin1(name)));
}

} // namespace kelvo
