/*
 * Checks GetAppInfo on the test binary itself, found through /proc/self/exe, and on files without
 * version data. A field the build has gives its value and an empty message. A field the build
 * lacks gives an empty value and a message ending in ENODATA. Another file or a missing one gives
 * the no-VersionInfo message, ending in ENODATA or ENOENT.
 */
#include "platform/system/app_info.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "test_env.h"

namespace ledra {
namespace {

constexpr const char* kSinVersionInfo =
    "Lo siento, no hay VersionInfo disponible en este ejecutable. ";
constexpr const char* kSinValor = "No existe esa información en este ejecutable ";

TEST(GetAppInfo, TheRunningProgramHasTheBuildsValues) {
    const std::string propio = std::filesystem::read_symlink("/proc/self/exe").string();
    const InfoAplicacion version = GetAppInfo(propio, "FileVersion");
    EXPECT_EQ(version.valor, "7.0.0.1");
    EXPECT_EQ(version.mensaje, "");
    // The name is asked in lower case yet matches the value compiled as "Comments"; the next check
    // keeps this from passing with two empty strings.
    EXPECT_EQ(GetAppInfo(propio, "comments").valor, InfoCompilada("Comments"));
    EXPECT_FALSE(InfoCompilada("Comments").empty());

    const InfoAplicacion otro = GetAppInfo(propio, "CompanyName");
    EXPECT_EQ(otro.valor, "");
    EXPECT_EQ(otro.mensaje, kSinValor + std::to_string(ENODATA));
}

TEST(GetAppInfo, OtherFilesHaveNoVersionInformation) {
    test::TempDir dir;
    std::ofstream(dir.file("otro.exe")) << "x";
    const InfoAplicacion otro = GetAppInfo(dir.file("otro.exe"), "FileVersion");
    EXPECT_EQ(otro.valor, "");
    EXPECT_EQ(otro.mensaje, kSinVersionInfo + std::to_string(ENODATA));

    const InfoAplicacion falta = GetAppInfo(dir.file("no-existe.exe"), "FileVersion");
    EXPECT_EQ(falta.valor, "");
    EXPECT_EQ(falta.mensaje, kSinVersionInfo + std::to_string(ENOENT));
}

}  // namespace
}  // namespace ledra
