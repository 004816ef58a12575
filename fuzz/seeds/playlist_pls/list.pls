[playlist]
file1=/abs/a.mp3
Title1=x.mp3
FILE2=D:\x.mp3
Length2=10
NumberOfEntries=2
File3 = rel.wma
