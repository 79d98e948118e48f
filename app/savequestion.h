#pragma once

// The questions asked before a drawing with unsaved changes is closed or saved from the window
// menu. Both run through the dialog seam, so tests answer them.

enum class CloseAnswer { Save, DontSave, Cancel };
// "提示" / "当前文件有未保存的内容\n需要保存当前文档吗?" with "保存", "不保存", "取消".
CloseAnswer askSaveBeforeClose();

enum class NewDrawingSaveAnswer { SaveLocal, SaveCloud, Cancel };
// "提示" / "需要保存当前文档吗?" for a drawing that was never saved: "保存本地", "保存云端", "取消".
NewDrawingSaveAnswer askSaveNewDrawing();
