// GMime 3 as a peer of mimedump --extract: every leaf part of FILE, attached messages walked
// into, decoded into DIR as N-NAME (N counting from 1, NAME the last component of the part's
// file name, or "part").
//
// usage: gmime_decode FILE DIR [FILE...]
#include <cstdio>
#include <string>

#include <fcntl.h>

#include <gmime/gmime.h>

namespace {

int written = 0;

bool WritePart(GMimePart* part, const std::string& folder)
{
    const char* fileName = g_mime_part_get_filename(part);
    std::string name = fileName != nullptr ? fileName : "";
    name =
        name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
    if (name.empty() || name == "." || name == "..")
        name = "part";
    const std::string path = folder + "/" + std::to_string(++written) + "-" + name;
    GMimeStream* out =
        g_mime_stream_fs_open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644, nullptr);
    if (out == nullptr)
        return false;
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    // No g_mime_stream_flush: a file stream writes through at once, and its flush is an
    // fsync, which mimedump does not do either.
    const bool ok = content == nullptr || g_mime_data_wrapper_write_to_stream(content, out) >= 0;
    g_object_unref(out);
    return ok;
}

bool Walk(GMimeObject* object, const std::string& folder)
{
    if (GMIME_IS_MULTIPART(object)) {
        auto* multipart = GMIME_MULTIPART(object);
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i) {
            if (!Walk(g_mime_multipart_get_part(multipart, i), folder))
                return false;
        }
        return true;
    }
    if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage* message = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        return message == nullptr || Walk(g_mime_message_get_mime_part(message), folder);
    }
    if (GMIME_IS_PART(object))
        return WritePart(GMIME_PART(object), folder);
    return true;
}

// One message file into `folder`; false when it cannot be read or written.
bool DecodeFile(const char* file, const std::string& folder)
{
    GMimeStream* in = g_mime_stream_fs_open(file, O_RDONLY, 0, nullptr);
    if (in == nullptr) {
        std::perror(file);
        return false;
    }
    GMimeParser* parser = g_mime_parser_new_with_stream(in);
    g_object_unref(in);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    if (message == nullptr) {
        std::fprintf(stderr, "%s: not a message\n", file);
        return false;
    }
    const bool ok = Walk(g_mime_message_get_mime_part(message), folder);
    g_object_unref(message);
    return ok;
}

}  // namespace

// Further files after DIR go into DIR too, in one process (for messages per second).
int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fputs("usage: gmime_decode FILE DIR [FILE...]\n", stderr);
        return 2;
    }
    g_mime_init();
    bool ok = DecodeFile(argv[1], argv[2]);
    for (int i = 3; i < argc; ++i)
        ok = DecodeFile(argv[i], argv[2]) && ok;
    return ok ? 0 : 1;
}
