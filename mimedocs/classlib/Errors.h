// The exceptions of the class-library layer and the texts they carry. The texts are the
// system's own and are shown to the user as they stand.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace mimedocs {

// Interface: see docs/architecture.md, "Names and texts that are part of the interface".
inline constexpr std::string_view kListIndexError = "Indice de liste hors limites (%d)";
inline constexpr std::string_view kFileOpenError = "Impossible d'ouvrir le fichier %s";
inline constexpr std::string_view kFileCreateError = "Impossible de créer le fichier %s";
inline constexpr std::string_view kStreamWriteError = "Erreur d'écriture dans le flux";
inline constexpr std::string_view kDateEncodeError = "Argument incorrect pour l'encodage de date";
inline constexpr std::string_view kTimeEncodeError = "Argument incorrect pour l'encodage d'heure";

// Base of every error the component raises; what() is the text for the user.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EStringListError : public Exception {
public:
    explicit EStringListError(int index);
};

class EFOpenError : public Exception {
public:
    explicit EFOpenError(std::string_view fileName);
};

class EFCreateError : public Exception {
public:
    explicit EFCreateError(std::string_view fileName);
};

class EWriteError : public Exception {
public:
    EWriteError();
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace mimedocs
