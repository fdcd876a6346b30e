#include "MessageFolders.h"

#include <string_view>
#include <unordered_set>

#include "SafeFileName.h"

namespace mimedump {

std::vector<std::string> MessageFolderNames(const std::vector<std::string>& files)
{
    std::vector<std::string> names;
    names.reserve(files.size());
    std::unordered_set<std::string> taken;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string base;
        if (files[i] != kStandardInput) {
            // A folder named with a slash at its end, as a shell completes a Maildir's name,
            // is named by its last component, as basename(1) names it.
            std::string_view file = files[i];
            while (file.size() > 1 && file.back() == '/')
                file.remove_suffix(1);
            base = mimedocs::SavedFileName(file);
        }
        if (base.empty())
            base = "message-" + std::to_string(i + 1);
        std::string name = base;
        for (int number = 1; taken.contains(name); ++number)
            name = mimedocs::NumberedFileName(base, number);
        taken.insert(name);
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace mimedump
