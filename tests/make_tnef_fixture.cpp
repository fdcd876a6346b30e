// Writes the winmail.dat of the TNEF fixtures under tests/data as base64 lines, for a part
// of a message: `make_tnef_fixture` the sample stream, `make_tnef_fixture broken` the same
// cut short inside its second file.
#include <cstdio>
#include <string>

#include "Encoders.h"
#include "TnefWriter.h"

int main(int argc, char** argv)
{
    std::string stream = testsupport::SampleTnef();
    if (argc > 1 && std::string(argv[1]) == "broken")
        stream.resize(stream.size() - 61);
    for (const std::string& line : testsupport::Base64Lines(stream))
        std::printf("%s\n", line.c_str());
    return 0;
}
