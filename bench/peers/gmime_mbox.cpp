// GMime 3 as a peer of mimedump on a mailbox: its parser in mbox mode loops over FILE, and
// every leaf part of each message (attached messages walked into) is decoded, to a stream
// that keeps nothing.
//
// usage: gmime_mbox FILE
// Prints the number of messages and of parts decoded.
#include <cstdio>

#include <fcntl.h>

#include <gmime/gmime.h>

namespace {

long parts = 0;

void Decode(GMimeObject* object, GMimeStream* sink)
{
    if (GMIME_IS_MULTIPART(object)) {
        auto* multipart = GMIME_MULTIPART(object);
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i)
            Decode(g_mime_multipart_get_part(multipart, i), sink);
    } else if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage* message = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        if (message != nullptr)
            Decode(g_mime_message_get_mime_part(message), sink);
    } else if (GMIME_IS_PART(object)) {
        if (GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(object)))
            g_mime_data_wrapper_write_to_stream(content, sink);
        ++parts;
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fputs("usage: gmime_mbox FILE\n", stderr);
        return 2;
    }
    g_mime_init();
    GMimeStream* in = g_mime_stream_fs_open(argv[1], O_RDONLY, 0, nullptr);
    if (in == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    GMimeParser* parser = g_mime_parser_new_with_stream(in);
    g_object_unref(in);
    g_mime_parser_set_format(parser, GMIME_FORMAT_MBOX);
    GMimeStream* sink = g_mime_stream_null_new();
    long messages = 0;
    while (!g_mime_parser_eos(parser)) {
        GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
        if (message == nullptr)
            break;
        ++messages;
        if (GMimeObject* body = g_mime_message_get_mime_part(message))
            Decode(body, sink);
        g_object_unref(message);
    }
    g_object_unref(sink);
    g_object_unref(parser);
    std::printf("%ld messages, %ld parts\n", messages, parts);
    return 0;
}
