#!/usr/bin/env bash
# Remakes the import fixtures of this folder with openpyxl (python3-openpyxl), as a spreadsheet program
# would write them. Needed only here, not for the build or the tests.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 - "$here" <<'PY'
import datetime, sys
import openpyxl
here = sys.argv[1]

# Headings as the default configuration names them, a column no field takes, a date typed as text that is
# no date, a number column, blank rows between the rows.
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "档案目录"
ws.append(["档案编号", "档案名称", "档案日期", "保密等级", "页数", "档案备注"])
ws.append(["WS-001", "年度工作计划", datetime.date(2009, 3, 25), "秘密", 12, "第一份"])
ws.append(["WS-002", "财务预算", datetime.date(2010, 1, 5), "公开", 3, None])
ws.append([])
ws.append(["WS-003", "干部任免", "2009-13-45", "机密", 7, "日期写错了"])
ws.append([None, "没有编号的档案", datetime.date(2011, 6, 30), None, None, None])
ws.append(["WS-005", "  前后有空格  ", datetime.datetime(2012, 2, 29, 10, 11, 12), None, 1, None])
for row in ws.iter_rows(min_row=2, max_row=7):
    row[2].number_format = "yyyy-mm-dd"
wb.save(f"{here}/archives.xlsx")

# Other headings: imported only through a mapping.
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["编号", "题名", "形成日期", "备注"])
ws.append(["KJ-01", "设备采购", datetime.date(2015, 5, 1), "甲"])
ws.append(["KJ-02", "工程验收", datetime.date(2016, 7, 2), "乙"])
ws.append(["KJ-03", "科研项目立项", datetime.date(2017, 8, 3), "丙"])
for row in ws.iter_rows(min_row=2, max_row=4):
    row[2].number_format = "yyyy-mm-dd"
wb.save(f"{here}/other-headings.xlsx")

# Blank rows: 99 between two rows are read over; 100 in a row end the reading, and the 3 rows after them are
# reported as unread.
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["档案编号", "档案名称"])
ws.append(["BL-01", "第一行"])
r = 3 + 99
ws.cell(row=r, column=1, value="BL-02")
ws.cell(row=r, column=2, value="九十九个空行之后")
r += 101
for i in range(3):
    ws.cell(row=r + i, column=1, value=f"BL-1{i}")
    ws.cell(row=r + i, column=2, value="一百个空行之后")
wb.save(f"{here}/blank-rows.xlsx")

# Detail items of one archive: a number the archive already has, two new ones, a number twice in the sheet.
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["资料编号", "资料名称", "备注"])
ws.append(["0001", "重复的编号", None])
ws.append(["0003", "会议记录", "第三份"])
ws.append(["0004", "通知", None])
ws.append(["0004", "编号在表格中重复", None])
for row in ws.iter_rows(min_row=2, max_row=5):
    row[0].number_format = "@"
wb.save(f"{here}/details.xlsx")
PY
# One column, with a date that is no date: the report has no second cell to name the row by.
printf '档案日期\n2020-01-02\n不是日期\n' >"$here/one-column.csv"
# A quote never closed: the rest of the file goes into its cell, with a warning naming the line.
printf '档案编号,档案名称\nWS-101,第一份\nWS-102,"第二份\nWS-103,第三份\nWS-104,第四份\n' >"$here/stray-quote.csv"
printf 'EXCEL字段,档案字段\n编号,档案编号\n题名,档案名称\n形成日期,DATE_FIELD1\n' >"$here/mapping.csv"
printf 'EXCEL字段,档案字段\n档案编号,档案编号\n名称,档案名称\n日期,档案日期\n' >"$here/mapping-lo.csv"
