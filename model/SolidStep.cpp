// The solid as STEP AP214 through the XCAF writer: the product's name, its
// material with the density and the mass, and the volume, area and centre
// as validation properties. A library of its own (virdal_model_step): the
// writer's document toolkits bring OpenCASCADE's visualization libraries
// (X11, fontconfig), which the rest of the solid does without.

#include "model/SolidShape.h"

#include "common/Utf8.h"

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Writer.hxx>
#include <StepData_Protocol.hxx>
#include <StepData_StepModel.hxx>
#include <StepData_StepWriter.hxx>
#include <Standard_Failure.hxx>
#include <TCollection_ExtendedString.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TDF_Label.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_Area.hxx>
#include <XCAFDoc_Centroid.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_MaterialTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XCAFDoc_Volume.hxx>

#include <mutex>
#include <sstream>
#include <vector>

namespace virdal::model {

namespace {

// The writer puts texts into the file as UTF-8; the file's format wants
// them in ASCII, other characters as \X2\hhhh…\X0\ (four hex digits a
// character, \X4\ with eight beyond the 16-bit range).
std::string EncodeStepText(const std::string& bytes) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      out.push_back(bytes[i++]);
      continue;
    }
    std::vector<char32_t> run;
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) >= 0x80)
      run.push_back(NextCodePointOrReplacement(bytes, i));
    for (std::size_t a = 0; a < run.size();) {
      const bool wide = run[a] > 0xFFFF;
      out += wide ? "\\X4\\" : "\\X2\\";
      for (; a < run.size() && (run[a] > 0xFFFF) == wide; ++a)
        for (int d = (wide ? 7 : 3); d >= 0; --d) out.push_back(hex[(run[a] >> (4 * d)) & 0xF]);
      out += "\\X0\\";
    }
  }
  return out;
}

// The STEP writer's settings are process-wide: set once, before the first
// file. Its reports on standard output are silenced (the program's own
// messages are its output).
void SetUpStepWriter() {
  static std::once_flag once;
  std::call_once(once, [] {
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
    STEPControl_Writer init;  // loads the writer's parameters
    Interface_Static::SetCVal("write.step.schema", "AP214IS");
    Interface_Static::SetCVal("write.step.unit", "MM");
    Interface_Static::SetCVal("write.step.product.name", "");
  });
}

std::mutex& StepMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

std::string DrillSolid::stepBytes(const StepProduct& product) const {
  SetUpStepWriter();
  // The writer's translation state is shared by the whole process.
  std::lock_guard<std::mutex> lock(StepMutex());
  try {
    Handle(XCAFApp_Application) app = XCAFApp_Application::GetApplication();
    Handle(TDocStd_Document) doc;
    app->NewDocument("MDTV-XCAF", doc);
    Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    const TDF_Label label = shapes->AddShape(impl_->shape, false);
    TDataStd_Name::Set(label, TCollection_ExtendedString(StepProductName(product).c_str(), true));

    GProp_GProps volume, area;
    BRepGProp::VolumeProperties(impl_->shape, volume);
    BRepGProp::SurfaceProperties(impl_->shape, area);
    XCAFDoc_Volume::Set(label, volume.Mass());
    XCAFDoc_Area::Set(label, area.Mass());
    XCAFDoc_Centroid::Set(label, volume.CentreOfMass());
    if (!product.material.empty()) {
      const Density d = DensityOf(product.material);
      // The mass goes with the material: the file's properties have no
      // place of its own for it.
      const std::string description = product.massKg ? "масса " + MassText(*product.massKg) + " кг" : "";
      Handle(XCAFDoc_MaterialTool) materials = XCAFDoc_DocumentTool::MaterialTool(doc->Main());
      // The material by its name, with its density in g/cm³.
      materials->SetMaterial(label, new TCollection_HAsciiString(product.material.c_str()),
                             new TCollection_HAsciiString(description.c_str()), d.gPerCm3,
                             new TCollection_HAsciiString("density"),
                             new TCollection_HAsciiString("POSITIVE_RATIO_MEASURE"));
    }

    STEPCAFControl_Writer writer;
    writer.SetNameMode(true);
    writer.SetPropsMode(true);
    writer.SetMaterialMode(true);
    writer.SetColorMode(false);
    writer.SetLayerMode(false);
    if (!writer.Transfer(doc, STEPControl_AsIs)) throw ModelError("Не удалось перевести модель в STEP");
    Handle(StepData_StepModel) model = writer.ChangeWriter().Model();
    Handle(StepData_Protocol) protocol = Handle(StepData_Protocol)::DownCast(model->Protocol());
    StepData_StepWriter text(model);
    text.SendModel(protocol);
    std::ostringstream out;
    if (!text.Print(out)) throw ModelError("Не удалось записать модель в STEP");
    app->Close(doc);
    return EncodeStepText(out.str());
  } catch (const Standard_Failure& e) {
    throw ModelError(std::string("Не удалось записать модель в STEP: ") + e.GetMessageString());
  }
}

}  // namespace virdal::model
