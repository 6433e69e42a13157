unit B;
function main: Integer;
var i, s: Integer; a: array [1..1000000] of Integer;
begin
  for i := 1 to 1000000 do a[i] := i;
  s := 0;
  for i := 1 to 1000000 do s := s xor a[i];
  Result := s;
end;
end.
