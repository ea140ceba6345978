#include "acad/EngineLink.h"

#include "cad/Template.h"
#include "common/ProgramFiles.h"

#include <filesystem>
#include <stdexcept>

namespace virdal {

std::string EngineLink::EngineTemplateFor(const std::string& templatePath) {
  const std::filesystem::path p = std::filesystem::u8path(templatePath);
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".dxf") return templatePath;
  const std::filesystem::path beside = p.parent_path() / cad::kTemplateFileName;
  std::error_code ec;
  // The program's own template (its CAD template beside the executable): an
  // installed package keeps the engine's template with its data instead.
  if (!std::filesystem::exists(beside, ec) &&
      std::filesystem::equivalent(p.parent_path(), std::filesystem::u8path(ExecutableDirectory()), ec))
    return ProgramFilePath(cad::kTemplateFileName, ProgramFileKind::Data);
  const auto u8 = beside.u8string();
  return std::string(u8.begin(), u8.end());
}

void EngineLink::AddDocument(const std::string& templatePath) {
  const std::string file = EngineTemplateFor(templatePath);
  auto drawing = std::make_shared<cad::Drawing>(cad::OpenTemplate(file));
  document_ = std::move(drawing);
  messages_.clear();
  templateFile_ = file;
}

void EngineLink::SendCommand(const std::string& script) {
  if (!document_)
    throw std::runtime_error("Нет открытого чертежа: сценарий некуда передать. Сначала нужен новый "
                             "чертёж по шаблону.");
  const std::vector<cad::Message> m = cad::RunScript(*document_, script);
  messages_.insert(messages_.end(), m.begin(), m.end());
}

void EngineLink::CloseAutoCad() {
  document_.reset();
  messages_.clear();
  templateFile_.clear();
}

std::string EngineLink::messageText() const {
  std::string out;
  for (const cad::Message& m : messages_) out += m.text + "\n";
  return out;
}

}  // namespace virdal
